// SPDX-License-Identifier: MIT
// Every library's write() reaches this one (the program exports it, as it
// does pthread_create), which passes it on to the system's and notes a
// failure on a file, a device or a pipe. Standard error is left out: losing
// it costs only messages. Sockets and the event descriptors of libraries
// (audio servers, a display, GLib's wake-ups) are left out too: their writes
// fail and are retried as a matter of course.

#include "output_writes.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> watching{false};
std::atomic<bool> noted{false};
std::mutex noted_lock;
write_failure first_failure{};

using write_function = ssize_t (*)(int, const void *, size_t);

bool is_output(const struct stat &file)
{
    return S_ISREG(file.st_mode) || S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode) || S_ISFIFO(file.st_mode);
}

void note_failure(int fd, int error)
{
    struct stat file;
    if (fstat(fd, &file) != 0 || !is_output(file))
        return;
    std::lock_guard<std::mutex> hold(noted_lock);
    if (noted)
        return;
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    first_failure = {file.st_dev, file.st_ino, error, length > 0 ? std::string(path, length) : link, fd};
    noted = true;
}

// A regular file takes less than it is given when the disk is full, or when
// the write reached the process's limit on file sizes (ulimit -f), which
// the next write would be refused with.
int short_write_error(int fd)
{
    rlimit limit;
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end >= 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(end) >= limit.rlim_cur)
        return EFBIG;
    return ENOSPC;
}

} // namespace

void watch_output_writes()
{
    std::lock_guard<std::mutex> hold(noted_lock);
    noted = false;
    watching = true;
}

void end_output_write_watch()
{
    watching = false;
}

std::optional<write_failure> first_write_failure()
{
    std::lock_guard<std::mutex> hold(noted_lock);
    if (!noted)
        return std::nullopt;
    return first_failure;
}

extern "C" ssize_t write(int fd, const void *buffer, size_t size)
{
    static const write_function real = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    const ssize_t written = real(fd, buffer, size);
    if (!watching || fd == STDERR_FILENO)
        return written;
    const int error = errno;
    // ffmpeg drops the rest of a short write without a word.
    if (written < 0 && error != EINTR && error != EAGAIN && error != EWOULDBLOCK)
        note_failure(fd, error);
    else if (written >= 0 && static_cast<size_t>(written) < size && size > 0) {
        struct stat file;
        if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode))
            note_failure(fd, short_write_error(fd));
    }
    errno = error;
    return written;
}
