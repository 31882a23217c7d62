// SPDX-License-Identifier: MIT
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

owned_fd::~owned_fd()
{
    if (fd >= 0)
        ::close(fd);
}

int close_file(owned_fd &file)
{
    int fd = file.fd;
    file.fd = -1;
    // A failed close is not retried: on Linux the descriptor is gone either way.
    return ::close(fd) == 0 ? 0 : errno;
}

io_result read_full(int fd, unsigned char *buffer, std::size_t length)
{
    io_result result;
    while (result.done < length) {
        ssize_t n = ::read(fd, buffer + result.done, length - static_cast<std::size_t>(result.done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.failure = io_failure::read;
            result.error = errno;
            return result;
        }
        if (n == 0) {
            result.failure = io_failure::short_input;
            return result;
        }
        result.done += static_cast<std::uint64_t>(n);
    }
    return result;
}

io_result write_full(int fd, const unsigned char *buffer, std::size_t length)
{
    io_result result;
    while (result.done < length) {
        ssize_t n = ::write(fd, buffer + result.done, length - static_cast<std::size_t>(result.done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result.failure = io_failure::write;
            // A write that takes nothing without an error has run out of room.
            result.error = n < 0 ? errno : ENOSPC;
            return result;
        }
        result.done += static_cast<std::uint64_t>(n);
    }
    return result;
}

namespace {

// Holes in the input may be skipped in the output when both are regular files
// and the output is being extended, so that what it skips reads as zeros.
bool may_skip_holes(int in_fd, int out_fd, off_t &in_start)
{
    struct stat in_status, out_status;
    if (fstat(in_fd, &in_status) != 0 || fstat(out_fd, &out_status) != 0)
        return false;
    if (!S_ISREG(in_status.st_mode) || !S_ISREG(out_status.st_mode))
        return false;
    in_start = lseek(in_fd, 0, SEEK_CUR);
    off_t out_start = lseek(out_fd, 0, SEEK_CUR);
    return in_start >= 0 && out_start >= out_status.st_size;
}

enum class next_span { data, hole, ended, failed };

// Looks at the input from `here`: how long a run of data or of hole starts
// there, at most `left` bytes. Leaves the input positioned at `here`.
next_span find_span(int in_fd, off_t here, std::uint64_t left, std::uint64_t &length, bool &holes_known)
{
    length = left;
    next_span kind = next_span::data;
    off_t data = lseek(in_fd, here, SEEK_DATA);
    if (data < 0 && errno == ENXIO) {
        // No data from here on: a hole up to the end of the file, or the end itself.
        struct stat status;
        if (fstat(in_fd, &status) != 0)
            return next_span::failed;
        if (status.st_size <= here) {
            kind = next_span::ended;
        } else {
            kind = next_span::hole;
            length = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(status.st_size - here));
        }
    } else if (data < 0) {
        holes_known = false;
    } else if (data > here) {
        kind = next_span::hole;
        length = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(data - here));
    } else {
        off_t hole = lseek(in_fd, here, SEEK_HOLE);
        if (hole > here)
            length = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(hole - here));
    }
    if (lseek(in_fd, here, SEEK_SET) != here)
        return next_span::failed;
    return kind;
}

// Gives an output that ends in a skipped hole its full length.
io_result extend_output(int out_fd)
{
    io_result result;
    off_t end = lseek(out_fd, 0, SEEK_CUR);
    struct stat status;
    if (end < 0 || fstat(out_fd, &status) != 0 || (status.st_size < end && ftruncate(out_fd, end) != 0)) {
        result.failure = io_failure::write;
        result.error = errno;
    }
    return result;
}

}  // namespace

io_result copy_block(int in_fd, int out_fd, std::uint64_t size)
{
    // Plain reads and writes through one buffer: as fast as the kernel's own
    // copy here, and faster when, as in a datafile, the two positions do not
    // share an alignment. A block that fits the buffer is not worth a look
    // for holes.
    off_t in_start = 0;
    bool skip_holes = size > copy_buffer_size && may_skip_holes(in_fd, out_fd, in_start);
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t buffer_size = 0;
    io_result result;
    bool ends_in_hole = false;

    while (result.done < size) {
        std::uint64_t span = size - result.done;
        if (skip_holes) {
            off_t here = in_start + static_cast<off_t>(result.done);
            next_span kind = find_span(in_fd, here, span, span, skip_holes);
            if (kind == next_span::ended) {
                result.failure = io_failure::short_input;
                return result;
            }
            if (kind == next_span::failed) {
                result.failure = io_failure::read;
                result.error = errno;
                return result;
            }
            if (kind == next_span::hole) {
                if (lseek(in_fd, static_cast<off_t>(span), SEEK_CUR) < 0) {
                    result.failure = io_failure::read;
                    result.error = errno;
                    return result;
                }
                if (lseek(out_fd, static_cast<off_t>(span), SEEK_CUR) < 0) {
                    result.failure = io_failure::write;
                    result.error = errno;
                    return result;
                }
                result.done += span;
                ends_in_hole = true;
                continue;
            }
        }
        ends_in_hole = false;

        if (!buffer) {
            buffer_size = static_cast<std::size_t>(std::min<std::uint64_t>(size - result.done, copy_buffer_size));
            buffer.reset(new (std::nothrow) unsigned char[buffer_size]);
            if (!buffer) {
                result.failure = io_failure::read;
                result.error = ENOMEM;
                return result;
            }
        }
        std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(span, buffer_size));
        io_result got = read_full(in_fd, buffer.get(), ask);
        if (got.failure != io_failure::none) {
            got.done += result.done;
            return got;
        }
        io_result written = write_full(out_fd, buffer.get(), ask);
        if (written.failure != io_failure::none) {
            written.done = result.done;
            return written;
        }
        result.done += ask;
    }
    if (ends_in_hole) {
        io_result extended = extend_output(out_fd);
        if (extended.failure != io_failure::none) {
            extended.done = result.done;
            return extended;
        }
    }
    return result;
}
