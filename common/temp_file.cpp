// SPDX-License-Identifier: MIT
#include "temp_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// Hidden, and unlikely to meet a name of anyone else's. Threads may make
// names at once.
std::string fresh_name(unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char name[64];
    std::snprintf(name, sizeof name, ".boingle-%ld-%u-%lx", static_cast<long>(getpid()), counter++ + attempt,
                  static_cast<unsigned long>(now.tv_nsec));
    return name;
}

// Links an unnamed file to `leaf`; the kernel allows the descriptor itself
// only to privileged callers, else the link goes through /proc.
int link_unnamed(int fd, int dir_fd, const std::string &leaf)
{
    if (linkat(fd, "", dir_fd, leaf.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return errno;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, path, dir_fd, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

} // namespace

temp_file::~temp_file()
{
    discard_temp_file(*this);
}

int create_temp_file(int dir_fd, temp_file &file, mode_t mode)
{
    file.dir_fd = dir_fd;
    file.fd = openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (file.fd >= 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = fresh_name(attempt);
        file.fd = openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file.fd >= 0) {
            file.name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int take_owner_and_mode(int fd, const struct stat &old)
{
    // Only root may give a file away, and a group only one the user is in;
    // where it may not, the file stays the user's own.
    bool kept_owner = fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!kept_owner && errno != EPERM)
        return errno;
    if (!kept_owner && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
        return errno;
    const mode_t bits = kept_owner ? old.st_mode & 07777 : old.st_mode & 0777;
    return fchmod(fd, bits) == 0 ? 0 : errno;
}

publish_result publish_temp_file(temp_file &file, const std::string &leaf, bool replace)
{
    publish_result result;
    if (file.name.empty() && !replace) {
        int error = link_unnamed(file.fd, file.dir_fd, leaf);
        if (error != 0) {
            result.outcome = error == EEXIST ? publish_outcome::name_taken : publish_outcome::failed;
            result.error = error;
        }
        return result;
    }
    if (file.name.empty()) {
        // Named first, so that the rename replaces the old file in one step.
        for (unsigned attempt = 0; file.name.empty(); ++attempt) {
            std::string name = fresh_name(attempt);
            int error = link_unnamed(file.fd, file.dir_fd, name);
            if (error == 0)
                file.name = name;
            else if (error != EEXIST || attempt == 100) {
                result.outcome = publish_outcome::failed;
                result.error = error;
                return result;
            }
        }
    }
    unsigned int flags = replace ? 0 : RENAME_NOREPLACE;
    if (renameat2(file.dir_fd, file.name.c_str(), file.dir_fd, leaf.c_str(), flags) != 0) {
        result.outcome = errno == EEXIST && !replace ? publish_outcome::name_taken : publish_outcome::failed;
        result.error = errno;
        return result;
    }
    file.name.clear();
    return result;
}

int close_temp_file(temp_file &file)
{
    int fd = file.fd;
    file.fd = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

void discard_temp_file(temp_file &file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    if (!file.name.empty())
        unlinkat(file.dir_fd, file.name.c_str(), 0);
    file.name.clear();
}
