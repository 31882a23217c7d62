#include "unpack.h"

#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

unpack_result extract_member(int datafile_fd, const datafile_entry &entry, const std::string &name)
{
    unpack_result result;
    // Truncated, so that a member written over a longer file holds no stale tail.
    owned_fd member(open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (member.fd < 0) {
        result.problem = unpack_problem::open_failed;
        result.error = errno;
        return result;
    }
    if (lseek(datafile_fd, static_cast<off_t>(entry.offset), SEEK_SET) < 0) {
        result.problem = unpack_problem::read_failed;
        result.error = errno;
        return result;
    }
    io_result copied = copy_block(datafile_fd, member.fd, entry.size);
    switch (copied.failure) {
    case io_failure::none:
        break;
    case io_failure::read:
        result.problem = unpack_problem::read_failed;
        result.error = copied.error;
        return result;
    case io_failure::short_input:
        result.problem = unpack_problem::datafile_ended;
        return result;
    case io_failure::write:
        result.problem = unpack_problem::write_failed;
        result.error = copied.error;
        return result;
    }
    int closed = close_file(member);
    if (closed != 0) {
        result.problem = unpack_problem::close_failed;
        result.error = closed;
    }
    return result;
}
