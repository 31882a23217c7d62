// SPDX-License-Identifier: MIT
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "stop_signal.h"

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

namespace {

// Reads until `length` bytes have come, from the descriptor's position or,
// `by_position`, from `offset` on.
io_result read_until_full(int fd, unsigned char *buffer, std::size_t length, bool by_position, std::uint64_t offset)
{
    io_result result;
    while (result.done < length) {
        unsigned char *into = buffer + result.done;
        const std::size_t left = length - static_cast<std::size_t>(result.done);
        ssize_t n = by_position ? ::pread(fd, into, left, static_cast<off_t>(offset + result.done))
                                : ::read(fd, into, left);
        if (n < 0 && errno == EINTR && stop_signal() == 0)
            continue;
        if (n < 0 && errno == EINTR) {
            result.failure = io_failure::interrupted;
            return result;
        }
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

} // namespace

io_result read_full(int fd, unsigned char *buffer, std::size_t length)
{
    return read_until_full(fd, buffer, length, false, 0);
}

io_result read_full_at(int fd, unsigned char *buffer, std::size_t length, std::uint64_t offset)
{
    return read_until_full(fd, buffer, length, true, offset);
}

io_result write_full(int fd, const unsigned char *buffer, std::size_t length)
{
    io_result result;
    while (result.done < length) {
        ssize_t n = ::write(fd, buffer + result.done, length - static_cast<std::size_t>(result.done));
        if (n < 0 && errno == EINTR && stop_signal() == 0)
            continue;
        if (n < 0 && errno == EINTR) {
            result.failure = io_failure::interrupted;
            return result;
        }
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

io_result read_whole(int fd, unsigned char *into, std::size_t size)
{
    io_result result;
    for (;;) {
        const std::size_t ask = size + 1 - static_cast<std::size_t>(result.done);
        ssize_t n = ::read(fd, into + result.done, ask);
        if (n < 0 && errno == EINTR && stop_signal() == 0)
            continue;
        if (n < 0) {
            result.failure = errno == EINTR ? io_failure::interrupted : io_failure::read;
            result.error = errno;
            return result;
        }
        result.done += static_cast<std::uint64_t>(n);
        if (result.done > size) {
            result.failure = io_failure::longer;
            return result;
        }
        // A read of a regular file that stops short has met its end.
        if (n == 0 || (result.done == size && static_cast<std::size_t>(n) < ask))
            break;
    }
    if (result.done < size)
        result.failure = io_failure::short_input;
    return result;
}

bool file_may_have_holes(const struct stat &status)
{
    return S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_blocks) * 512 < static_cast<std::uint64_t>(status.st_size);
}

namespace {

bool on_tmpfs(int fd)
{
    struct statfs status;
    return fstatfs(fd, &status) == 0 && status.f_type == TMPFS_MAGIC;
}

io_result failed(io_failure failure, int error, std::uint64_t done)
{
    io_result result;
    result.failure = failure;
    result.error = error;
    result.done = done;
    return result;
}

enum class data_run { found, none_to_end, unknown };

// The next run of data at or after `at`: [start, end). When there is none
// before the file's end, `end` is the file's length.
data_run find_data(int fd, off_t at, off_t &start, off_t &end)
{
    start = lseek(fd, at, SEEK_DATA);
    if (start < 0) {
        struct stat status;
        if (errno != ENXIO || fstat(fd, &status) != 0)
            return data_run::unknown;
        end = status.st_size;
        return data_run::none_to_end;
    }
    end = lseek(fd, start, SEEK_HOLE);
    return end > start ? data_run::found : data_run::unknown;
}

// Plain reads and writes of this size run fastest, measured against 32 KiB
// to 1 MiB: small enough to stay in the processor's cache.
constexpr std::size_t copy_chunk_size = 64u << 10;

// The kernel copies between files without the bytes passing through here.
// Into tmpfs that runs at cat(1)'s speed when it takes whole pages of the
// input, as the builder does from a member's start. From the middle of a
// page, as a member's offset in a datafile mostly is, its speed depends on
// the offset and the processor (measured: from cat's speed to 1.4 times
// slower), and plain reads and writes, at 1.2 times cat's whatever the
// offset, are as fast or faster (bench/archive.sh, extracting 50 MiB
// members into tmpfs). Into ext4 plain reads and writes win either way.
bool kernel_copy_pays(std::uint64_t in_at, std::uint64_t size, int out_fd)
{
    if (size < copy_buffer_size || !on_tmpfs(out_fd))
        return false;
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 && in_at % static_cast<std::uint64_t>(page) == 0;
}

// From some file systems, or into a pipe, the kernel cannot copy.
bool kernel_copy_refused(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// A kernel copy both reads and writes; these errors come from the writing.
bool kernel_write_failed(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// One step of a copy: the bytes it moved, or a failure.
struct copy_step {
    io_result failed;
    std::uint64_t moved = 0;
    std::uint64_t asked = 0;
};

// Moves up to `left` bytes from `in_at` by the kernel's copy; `by_kernel` is
// cleared where the kernel cannot copy, and the step moves nothing.
copy_step kernel_step(int in_fd, off_t in_at, int out_fd, std::uint64_t left, bool &by_kernel)
{
    copy_step step;
    loff_t from = in_at;
    step.asked = std::min<std::uint64_t>(left, 1u << 30);
    for (;;) {
        ssize_t n = copy_file_range(in_fd, &from, out_fd, nullptr, static_cast<std::size_t>(step.asked), 0);
        if (n >= 0) {
            step.moved = static_cast<std::uint64_t>(n);
            return step;
        }
        if (kernel_copy_refused(errno)) {
            by_kernel = false;
            return step;
        }
        if (errno == EINTR && stop_signal() == 0)
            continue;
        const io_failure failure = errno == EINTR               ? io_failure::interrupted
                                   : kernel_write_failed(errno) ? io_failure::write
                                                                : io_failure::read;
        step.failed = failed(failure, errno, 0);
        return step;
    }
}

// Moves up to `left` bytes from `in_at` through `buffer`, with writes that
// end on the output's chunk boundaries: they fill whole pages, which saves a
// tenth of a large pack into ext4.
copy_step plain_step(int in_fd, off_t in_at, int out_fd, std::uint64_t out_at, std::uint64_t left,
                     std::unique_ptr<unsigned char[]> &buffer)
{
    copy_step step;
    if (!buffer) {
        buffer.reset(new (std::nothrow) unsigned char[copy_chunk_size]);
        if (!buffer) {
            step.failed = failed(io_failure::read, ENOMEM, 0);
            return step;
        }
    }
    step.asked = std::min<std::uint64_t>(left, copy_chunk_size - out_at % copy_chunk_size);
    ssize_t n;
    do
        n = pread(in_fd, buffer.get(), static_cast<std::size_t>(step.asked), in_at);
    while (n < 0 && errno == EINTR && stop_signal() == 0);
    if (n < 0) {
        step.failed = failed(errno == EINTR ? io_failure::interrupted : io_failure::read, errno, 0);
        return step;
    }
    io_result written = write_full(out_fd, buffer.get(), static_cast<std::size_t>(n));
    if (written.failure != io_failure::none)
        step.failed = failed(written.failure, written.error, 0);
    step.moved = static_cast<std::uint64_t>(n);
    return step;
}

// Copies `length` bytes of data from `in_at` to `out_fd`, whose position is
// `out_at`, and with `ask_more` tries to take one more; `got` tells how many
// came.
io_result copy_data(int in_fd, off_t in_at, int out_fd, std::uint64_t out_at, std::uint64_t length, bool ask_more,
                    std::unique_ptr<unsigned char[]> &buffer, bool &by_kernel, std::uint64_t &got)
{
    got = 0;
    const std::uint64_t want = length + (ask_more ? 1 : 0);
    while (got < want) {
        if (stop_signal() != 0)
            return failed(io_failure::interrupted, 0, got);
        const std::uint64_t left = want - got;
        const off_t at = in_at + static_cast<off_t>(got);
        const bool kernel = by_kernel && left >= copy_chunk_size;
        copy_step step = kernel ? kernel_step(in_fd, at, out_fd, left, by_kernel)
                                : plain_step(in_fd, at, out_fd, out_at + got, left, buffer);
        if (step.failed.failure != io_failure::none)
            return failed(step.failed.failure, step.failed.error, got);
        if (kernel && !by_kernel)
            continue;
        if (step.moved == 0)
            break;
        got += step.moved;
        // A read that stops short of what was asked has met the end of a
        // regular file; asking once more only to see nothing costs a call
        // per member. A kernel copy also stops short before the end (into
        // tmpfs, at the end of the pages it took), so after one the next
        // byte is still asked for.
        if (ask_more && got >= length && step.moved < step.asked && !kernel)
            break;
    }
    return io_result();
}

// What is left once a block's `done` bytes are copied: with `must_end`,
// the check that the input holds no more; after a hole at the end, the
// output's length.
io_result finish_block(const copy_source &from, int out_fd, std::uint64_t size, bool must_end, bool ends_in_hole,
                       std::uint64_t done)
{
    if (must_end && size == 0) {
        // Some files (those of /proc) report no length and still hold bytes.
        unsigned char byte;
        ssize_t n;
        do
            n = pread(from.fd, &byte, 1, static_cast<off_t>(from.offset));
        while (n < 0 && errno == EINTR && stop_signal() == 0);
        if (n < 0)
            return failed(errno == EINTR ? io_failure::interrupted : io_failure::read, errno, 0);
        if (n > 0)
            return failed(io_failure::longer, 0, 0);
    }
    if (must_end && ends_in_hole) {
        // No data read came up to the end, so ask the file for its length.
        struct stat status;
        if (fstat(from.fd, &status) != 0)
            return failed(io_failure::read, errno, done);
        if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > from.offset + size)
            return failed(io_failure::longer, 0, done);
    }
    if (ends_in_hole) {
        off_t end = lseek(out_fd, 0, SEEK_CUR);
        if (end < 0 || ftruncate(out_fd, end) != 0)
            return failed(io_failure::write, errno, done);
    }
    io_result result;
    result.done = done;
    return result;
}

} // namespace

int reserve_space(int fd, std::uint64_t size)
{
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EFBIG;
    // tmpfs would take all its pages at once, which costs more than the
    // copy then saves.
    if (on_tmpfs(fd))
        return 0;
    for (;;) {
        if (fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0)
            return 0;
        if (errno == EINTR && stop_signal() == 0)
            continue;
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            return 0;
        return errno;
    }
}

io_result copy_block(const copy_source &from, int out_fd, std::uint64_t size, bool must_end)
{
    std::unique_ptr<unsigned char[]> buffer;
    bool by_kernel = kernel_copy_pays(from.offset, size, out_fd);
    const off_t out_start = lseek(out_fd, 0, SEEK_CUR); // fails on a pipe, where no position matters
    const std::uint64_t out_at = out_start > 0 ? static_cast<std::uint64_t>(out_start) : 0;
    bool look_for_holes = from.may_have_holes;
    bool ends_in_hole = false;
    std::uint64_t done = 0;
    while (done < size) {
        const off_t at = static_cast<off_t>(from.offset + done);
        const std::uint64_t left = size - done;
        std::uint64_t data = left;
        if (look_for_holes) {
            off_t start = 0, end = 0;
            data_run run = find_data(from.fd, at, start, end);
            if (run == data_run::unknown) {
                look_for_holes = false;
                continue;
            }
            if (run == data_run::none_to_end && static_cast<std::uint64_t>(end) < from.offset + size) {
                const std::uint64_t length = static_cast<std::uint64_t>(end);
                return failed(io_failure::short_input, 0, length > from.offset ? length - from.offset : 0);
            }
            std::uint64_t hole = run == data_run::none_to_end ? left : static_cast<std::uint64_t>(start - at);
            if (hole > 0) {
                hole = std::min(hole, left);
                if (lseek(out_fd, static_cast<off_t>(hole), SEEK_CUR) < 0)
                    return failed(io_failure::write, errno, done);
                done += hole;
                ends_in_hole = true;
                continue;
            }
            data = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(end - at));
        }
        const bool last = data == left;
        std::uint64_t got = 0;
        io_result copied =
            copy_data(from.fd, at, out_fd, out_at + done, data, must_end && last, buffer, by_kernel, got);
        if (copied.failure != io_failure::none) {
            copied.done += done;
            return copied;
        }
        if (got > data)
            return failed(io_failure::longer, 0, size);
        done += got;
        if (got < data)
            return failed(io_failure::short_input, 0, done);
        ends_in_hole = false;
    }
    return finish_block(from, out_fd, size, must_end, ends_in_hole, done);
}
