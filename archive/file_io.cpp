#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

struct copy_plan {
    bool kernel_copy = false;   // both ends are regular files
    bool skip_holes = false;    // ... and the output is being extended, so a hole reads as zeros
    off_t in_start = 0;
};

copy_plan plan_copy(int in_fd, int out_fd)
{
    copy_plan plan;
    struct stat in_status, out_status;
    if (fstat(in_fd, &in_status) != 0 || fstat(out_fd, &out_status) != 0)
        return plan;
    if (!S_ISREG(in_status.st_mode) || !S_ISREG(out_status.st_mode))
        return plan;
    off_t in_start = lseek(in_fd, 0, SEEK_CUR);
    off_t out_start = lseek(out_fd, 0, SEEK_CUR);
    if (in_start < 0 || out_start < 0)
        return plan;
    plan.kernel_copy = true;
    plan.skip_holes = out_start >= out_status.st_size;
    plan.in_start = in_start;
    return plan;
}

enum class next_span { data, hole, ended };

// Looks at the input from `here`: how long a run of data or of hole starts
// there, at most `left` bytes. Leaves the input positioned at `here`.
next_span find_span(int in_fd, off_t here, std::uint64_t left, std::uint64_t &length, bool &holes_known)
{
    length = left;
    off_t data = lseek(in_fd, here, SEEK_DATA);
    if (data < 0 && errno == ENXIO) {
        // No data from here on: a hole up to the end of the file, or the end itself.
        struct stat status;
        if (fstat(in_fd, &status) != 0 || status.st_size <= here) {
            lseek(in_fd, here, SEEK_SET);
            return next_span::ended;
        }
        length = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(status.st_size - here));
        lseek(in_fd, here, SEEK_SET);
        return next_span::hole;
    }
    if (data < 0) {
        holes_known = false;
        lseek(in_fd, here, SEEK_SET);
        return next_span::data;
    }
    if (data > here) {
        length = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(data - here));
        lseek(in_fd, here, SEEK_SET);
        return next_span::hole;
    }
    off_t hole = lseek(in_fd, here, SEEK_HOLE);
    if (hole > here)
        length = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(hole - here));
    lseek(in_fd, here, SEEK_SET);
    return next_span::data;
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
    copy_plan plan = plan_copy(in_fd, out_fd);
    std::vector<unsigned char> buffer;
    io_result result;
    bool ends_in_hole = false;

    while (result.done < size) {
        std::uint64_t span = size - result.done;
        if (plan.skip_holes) {
            off_t here = plan.in_start + static_cast<off_t>(result.done);
            next_span kind = find_span(in_fd, here, span, span, plan.skip_holes);
            if (kind == next_span::ended) {
                result.failure = io_failure::short_input;
                return result;
            }
            if (kind == next_span::hole) {
                if (lseek(in_fd, static_cast<off_t>(span), SEEK_CUR) < 0 ||
                    lseek(out_fd, static_cast<off_t>(span), SEEK_CUR) < 0) {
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

        if (plan.kernel_copy) {
            std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(span, 1u << 30));
            ssize_t n = copy_file_range(in_fd, nullptr, out_fd, nullptr, ask, 0);
            if (n > 0) {
                result.done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n == 0) {
                result.failure = io_failure::short_input;
                return result;
            }
            if (errno != EINTR) {
                // Not supported between these files, or a failure that the
                // plain reads and writes below will meet again and attribute
                // to the right side.
                plan.kernel_copy = false;
                plan.skip_holes = false;
            }
            continue;
        }

        if (buffer.empty())
            buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - result.done, copy_buffer_size)));
        std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(span, buffer.size()));
        ssize_t n = ::read(in_fd, buffer.data(), ask);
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
        io_result written = write_full(out_fd, buffer.data(), static_cast<std::size_t>(n));
        if (written.failure != io_failure::none) {
            written.done = result.done;
            return written;
        }
        result.done += static_cast<std::uint64_t>(n);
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
