// SPDX-License-Identifier: MIT
#include "unpack.h"

#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

unpack_result extract_member(int datafile_fd, const datafile_entry &entry, const std::string &name)
{
    unpack_result result;
    if (name.empty()) {
        result.problem = unpack_problem::empty_name;
        return result;
    }
    if (stored_name_escapes(name)) {
        result.problem = unpack_problem::escapes;
        return result;
    }
    owned_fd member(open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (member.fd < 0) {
        result.problem = unpack_problem::open_failed;
        result.error = errno;
        return result;
    }
    // Truncated, so that a member written over a longer file holds no stale
    // tail; but only once it is known not to be the datafile being read.
    struct stat member_status, datafile_status;
    if (fstat(member.fd, &member_status) != 0 || fstat(datafile_fd, &datafile_status) != 0) {
        result.problem = unpack_problem::copy_failed;
        result.copy.failure = io_failure::write;
        result.copy.error = errno;
        return result;
    }
    if (member_status.st_dev == datafile_status.st_dev && member_status.st_ino == datafile_status.st_ino) {
        result.problem = unpack_problem::is_datafile;
        return result;
    }
    if (S_ISREG(member_status.st_mode) && member_status.st_size > 0 && ftruncate(member.fd, 0) != 0) {
        result.problem = unpack_problem::copy_failed;
        result.copy.failure = io_failure::write;
        result.copy.error = errno;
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
