// SPDX-License-Identifier: MIT
#include "stream_handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

sheet_result open_input_file(const std::string &path, stream_handle &stream)
{
    // Without O_NONBLOCK, opening a FIFO waits until something opens it for
    // writing.
    errno = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return open_failure();
    struct stat status;
    std::string refused;
    if (fstat(fd, &status) != 0)
        refused = std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        refused = "it is " + file_kind_name(status.st_mode) + ", not a regular file";
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refused = std::strerror(errno);
    if (refused.empty()) {
        stream.reset(fdopen(fd, "r"));
        if (stream)
            return sheet_ok();
        refused = std::strerror(errno);
    }
    close(fd);
    return sheet_failure(sheet_status::cannot_open, refused);
}

// Stream failures become sheet_result values here, with their text taken from errno. A successful
// call may leave an old errno in place, so the writing, closing and measuring functions clear it
// first and ask for the reason straight after; a value still zero gives the fallback phrase.
std::string system_reason(const char *fallback)
{
    return errno != 0 ? std::string(std::strerror(errno)) : std::string(fallback);
}

sheet_result write_all(FILE *stream, const uint8_t *bytes, size_t count)
{
    // After a partial write of 6 bytes out of 10, the next pass asks for the other 4, so only a
    // pass that writes nothing fails. A zero count succeeds at once.
    while (count > 0) {
        errno = 0;
        size_t done = std::fwrite(bytes, 1, count, stream);
        if (done == 0)
            return sheet_failure(sheet_status::write_failed, system_reason("write failed"));
        bytes += done;
        count -= done;
    }
    return sheet_ok();
}

sheet_result close_written_file(stream_handle &file)
{
    errno = 0;
    bool failed = std::ferror(file.get()) != 0;
    // The call stands left of || so that it runs even after an earlier error.
    failed = std::fflush(file.get()) != 0 || failed;
    // release() empties the handle first, or its deleter would close the stream a second time.
    failed = std::fclose(file.release()) != 0 || failed;
    if (failed)
        return sheet_failure(sheet_status::write_failed, system_reason("write failed"));
    return sheet_ok();
}

sheet_result short_read(FILE *stream)
{
    if (std::ferror(stream))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    return sheet_failure(sheet_status::read_failed, "the file ended before its measured length");
}

sheet_result open_failure()
{
    return sheet_failure(sheet_status::cannot_open, system_reason("the system gave no reason"));
}

sheet_result measure_file_length(FILE *stream, uint64_t &length)
{
    struct stat status;
    if (fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode))
        return sheet_failure(sheet_status::read_failed, std::strerror(EISDIR));
    errno = 0;
    off_t end = -1;
    // length is set only once the stream is back at its start.
    if (fseeko(stream, 0, SEEK_END) != 0 || (end = ftello(stream)) < 0 || fseeko(stream, 0, SEEK_SET) != 0)
        return sheet_failure(sheet_status::read_failed, system_reason("cannot measure its length"));
    length = static_cast<uint64_t>(end);
    return sheet_ok();
}
