// SPDX-License-Identifier: MIT
#include "pack.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "file_io.h"

// Checks members and lays out their entries, then appends their contents to the datafile.
// check_member hands out consecutive offsets through the caller's position, and pack_member must
// later be called in the same order, since it appends and never seeks. Small members and the
// directory collect in the pending bytes of datafile_output, while larger data goes straight to
// the descriptor, so pending bytes have to be flushed before any direct write. from_io turns the
// outcome of the shared I/O helpers into a pack_result.
member_check check_member(int dir_fd, const char *path, std::uint64_t &position, datafile_entry &entry)
{
    member_check check;
    struct stat status;
    if (fstatat(dir_fd, path, &status, 0) != 0) {
        check.problem = member_problem::not_accessible;
        check.error = errno;
        return check;
    }
    std::size_t length = std::strlen(path);
    if (length > datafile_name_size) {
        check.problem = member_problem::name_too_long;
        return check;
    }
    // Only a regular file has a size worth recording; a FIFO would also block
    // the second pass.
    if (!S_ISREG(status.st_mode)) {
        check.problem = member_problem::not_regular;
        return check;
    }
    if (stored_name_escapes(path)) {
        check.problem = member_problem::name_escapes;
        return check;
    }
    // Opened with the same flags as in the second pass, so that a lack of permission shows before
    // anything is written.
    owned_fd member(openat(dir_fd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (member.fd < 0) {
        check.problem = member_problem::not_readable;
        check.error = errno;
        return check;
    }
    std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    // The first test keeps the unsigned subtraction from wrapping, as a large directory alone can
    // put position past the limit. At position 4294967290 a member of 5 bytes still fits and ends
    // exactly at the limit; one of 6 is refused.
    if (position > datafile_max_length || size > datafile_max_length - position) {
        check.problem = member_problem::too_large;
        return check;
    }
    // Clearing first gives a shorter name its NUL padding; a name of 12 bytes fills the field and
    // has no terminator.
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, path, length);
    entry.offset = static_cast<std::uint32_t>(position);
    entry.size = static_cast<std::uint32_t>(size);
    // Reached only when the member passed, so a refused one leaves both position and entry
    // untouched.
    position += size;
    check.device = status.st_dev;
    check.inode = status.st_ino;
    check.may_have_holes = file_may_have_holes(status);
    return check;
}

namespace {

pack_result from_io(const io_result &done)
{
    pack_result result;
    result.done = done.done;
    result.error = done.error;
    switch (done.failure) {
    case io_failure::none:
        break;
    case io_failure::read:
        result.problem = pack_problem::read_failed;
        break;
    case io_failure::write:
        result.problem = pack_problem::write_failed;
        break;
    case io_failure::short_input:
        result.problem = pack_problem::shrank;
        break;
    case io_failure::longer:
        result.problem = pack_problem::grew;
        break;
    case io_failure::interrupted:
        result.problem = pack_problem::interrupted;
        break;
    }
    return result;
}

} // namespace

pack_result flush_datafile(datafile_output &datafile)
{
    io_result written = write_full(datafile.fd, datafile.pending.data(), datafile.pending.size());
    // Cleared even after a failed write, so the bytes are not kept for another try; the caller has
    // to give up.
    datafile.pending.clear();
    return from_io(written);
}

pack_result append_bytes(datafile_output &datafile, const std::vector<unsigned char> &bytes)
{
    if (datafile.pending.size() + bytes.size() > copy_buffer_size) {
        pack_result flushed = flush_datafile(datafile);
        if (flushed.problem != pack_problem::none)
            return flushed;
    }
    // The flush above has surely run in this case, so pending is empty and the direct write keeps
    // the order.
    if (bytes.size() > copy_buffer_size)
        return from_io(write_full(datafile.fd, bytes.data(), bytes.size()));
    datafile.pending.insert(datafile.pending.end(), bytes.begin(), bytes.end());
    return pack_result();
}

pack_result pack_member(int dir_fd, const char *path, std::uint32_t size, bool may_have_holes,
                        datafile_output &datafile)
{
    pack_result result;
    // Non-blocking, so that a FIFO swapped in since the first pass cannot
    // stall the open or the reads.
    owned_fd member(openat(dir_fd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (member.fd < 0) {
        result.problem = pack_problem::open_failed;
        result.error = errno;
        return result;
    }
    const bool gathered = size <= small_member_size && !may_have_holes;
    // A gathered member needs its size and one spare byte. For a direct copy a full buffer is
    // asked for, which makes even a single pending byte force the flush that must come before
    // copy_block writes to the descriptor.
    if (datafile.pending.size() + (gathered ? size + 1 : copy_buffer_size) > copy_buffer_size) {
        result = flush_datafile(datafile);
        if (result.problem != pack_problem::none)
            return result;
    }
    if (gathered) {
        const std::size_t start = datafile.pending.size();
        // With 100 bytes pending and a size of 30, pending grows to 131, the member is read in at
        // 100, and the cut to 130 drops the spare byte again.
        datafile.pending.resize(start + size + 1);
        result = from_io(read_whole(member.fd, datafile.pending.data() + start, size));
        datafile.pending.resize(start + size);
    } else {
        copy_source from;
        from.fd = member.fd;
        from.may_have_holes = may_have_holes;
        result = from_io(copy_block(from, datafile.fd, size, true));
    }
    if (result.problem != pack_problem::none)
        return result;
    int closed = close_file(member);
    if (closed != 0) {
        result.problem = pack_problem::close_failed;
        result.error = closed;
    }
    return result;
}
