// SPDX-License-Identifier: MIT
// Preloaded in place of the C library's copy_file_range, ppoll, linkat and
// openat, to bring about on demand what happens only now and then:
//   BOINGLE_FAULT_SHIM=enospc  every kernel copy fails with ENOSPC, as on a
//                              full file system;
//   BOINGLE_FAULT_SHIM=grow    the first kernel copy appends a byte to its
//                              input and still stops at the old end, as a copy
//                              of a file that a writer appends to can;
//   BOINGLE_FAULT_SHIM=sigterm-before-wait  SIGTERM comes as the program is
//                              about to wait for standard input (in ppoll, or
//                              in a read of it): after its last look at its
//                              stop flag, where a signal is missed unless it
//                              is held off until the wait;
//   BOINGLE_FAULT_SHIM=slow-link  every linkat takes 2 ms longer, so that an
//                              unpack of many members lasts seconds;
//   BOINGLE_FAULT_SHIM=slow-open  every openat does, for a pack.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool grown = false;

// Appends one byte to the file open as `fd` and returns its length before.
off_t append_byte(int fd)
{
    struct stat status;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int appending = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (appending < 0 || fstat(fd, &status) != 0 || write(appending, "+", 1) != 1)
        std::abort();
    close(appending);
    return status.st_size;
}

} // namespace

extern "C" ssize_t copy_file_range(int in_fd, __off64_t *in_at, int out_fd, __off64_t *out_at, size_t length,
                                   unsigned int flags)
{
    const char *mode = std::getenv("BOINGLE_FAULT_SHIM");
    if (mode != nullptr && std::strcmp(mode, "enospc") == 0) {
        errno = ENOSPC;
        return -1;
    }
    if (mode != nullptr && std::strcmp(mode, "grow") == 0 && !grown && in_at != nullptr) {
        grown = true;
        const off_t end = append_byte(in_fd);
        if (*in_at + static_cast<__off64_t>(length) > end)
            length = static_cast<size_t>(end - *in_at);
    }
    return syscall(SYS_copy_file_range, in_fd, in_at, out_fd, out_at, length, flags);
}

namespace {

void signal_before_wait()
{
    const char *mode = std::getenv("BOINGLE_FAULT_SHIM");
    if (mode != nullptr && std::strcmp(mode, "sigterm-before-wait") == 0)
        raise(SIGTERM);
}

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t length)
{
    if (fd == 0)
        signal_before_wait();
    return syscall(SYS_read, fd, buffer, length);
}

extern "C" int ppoll(struct pollfd *fds, nfds_t count, const struct timespec *timeout, const sigset_t *mask)
{
    signal_before_wait();
    return static_cast<int>(syscall(SYS_ppoll, fds, count, timeout, mask, _NSIG / 8));
}

// What a fortified build calls in its place.
extern "C" int __ppoll_chk(struct pollfd *fds, nfds_t count, const struct timespec *timeout, const sigset_t *mask,
                           size_t)
{
    return ppoll(fds, count, timeout, mask);
}

extern "C" ssize_t __read_chk(int fd, void *buffer, size_t length, size_t)
{
    return read(fd, buffer, length);
}

extern "C" int linkat(int from_dir, const char *from, int to_dir, const char *to, int flags)
{
    const char *mode = std::getenv("BOINGLE_FAULT_SHIM");
    if (mode != nullptr && std::strcmp(mode, "slow-link") == 0)
        usleep(2000);
    return static_cast<int>(syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}

// Where files are 64-bit on a 32-bit system, the header names this openat64,
// which the program calls there.
extern "C" int openat(int dir, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const char *shim_mode = std::getenv("BOINGLE_FAULT_SHIM");
    if (shim_mode != nullptr && std::strcmp(shim_mode, "slow-open") == 0)
        usleep(2000);
    return static_cast<int>(syscall(SYS_openat, dir, path, flags | O_LARGEFILE, mode));
}

// What a fortified build calls for an openat without a mode whose flags it
// cannot see.
extern "C" int __openat_2(int dir, const char *path, int flags)
{
    return openat(dir, path, flags);
}
