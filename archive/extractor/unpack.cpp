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
        result.problem = unpack_problem::seek_failed;
        result.error = errno;
        return result;
    }
    result.copy = copy_block(datafile_fd, member.fd, entry.size);
    if (result.copy.failure != io_failure::none) {
        result.problem = unpack_problem::copy_failed;
        return result;
    }
    int closed = close_file(member);
    if (closed != 0) {
        result.problem = unpack_problem::close_failed;
        result.error = closed;
    }
    return result;
}
