// SPDX-License-Identifier: MIT
#include "replacement_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The directory that will hold the file, and its name there.
struct file_place {
    std::string directory;
    std::string leaf;
};

file_place place_file(const std::string &path, bool exists)
{
    std::string target = path;
    if (exists) {
        char *resolved = realpath(path.c_str(), nullptr);
        if (resolved != nullptr) {
            target = resolved;
            std::free(resolved);
        }
    }
    file_place place;
    std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        place.directory = ".";
        place.leaf = target;
    } else {
        place.directory = slash == 0 ? "/" : target.substr(0, slash);
        place.leaf = target.substr(slash + 1);
    }
    return place;
}

} // namespace

replacement_file::~replacement_file()
{
    // The temporary file's name lives in the directory: it goes first.
    discard_temp_file(file);
    if (dir_fd >= 0)
        ::close(dir_fd);
}

int create_replacement(const std::string &path, const struct stat *old, mode_t mode, replacement_file &replacement)
{
    // An old file that the user may not write stays, as it would if it were
    // written in place: the rename would replace it all the same.
    if (old != nullptr && access(path.c_str(), W_OK) != 0)
        return errno;
    const file_place place = place_file(path, old != nullptr);
    replacement.dir_fd = open(place.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (replacement.dir_fd < 0)
        return errno;
    replacement.leaf = place.leaf;
    // A file that replaces another is readable by no one else until it has
    // the old one's owner and permissions.
    int created = create_temp_file(replacement.dir_fd, replacement.file, old != nullptr ? 0600 : mode);
    if (created == 0 && old != nullptr) {
        replacement.replaces = true;
        replacement.old = *old;
        created = take_owner_and_mode(replacement.file.fd, *old);
    }
    return created;
}

int publish_replacement(replacement_file &replacement)
{
    if (replacement.replaces) {
        int restored = take_owner_and_mode(replacement.file.fd, replacement.old);
        if (restored != 0)
            return restored;
    }
    return publish_temp_file(replacement.file, replacement.leaf, true).error;
}
