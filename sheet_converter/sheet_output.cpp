// SPDX-License-Identifier: MIT
#include "sheet_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

sheet_result system_failure(sheet_status status, int error)
{
    return sheet_failure(status, std::strerror(error));
}

} // namespace

sheet_result open_sheet_output(const std::string &path, sheet_output &output)
{
    struct stat old;
    errno = 0;
    const bool exists = stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return open_failure();
    if (exists && !S_ISREG(old.st_mode))
        return sheet_failure(sheet_status::cannot_open,
                             "it is " + file_kind_name(old.st_mode) + ", not a regular file");
    // A new file gets the permissions that creating it by name would give.
    const int error = create_replacement(path, exists ? &old : nullptr, 0666, output.replacement);
    if (error != 0)
        return system_failure(sheet_status::cannot_open, error);
    const int fd = fcntl(output.replacement.file.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return system_failure(sheet_status::cannot_open, errno);
    output.stream.reset(fdopen(fd, "w"));
    if (!output.stream) {
        const int failed = errno;
        close(fd);
        return system_failure(sheet_status::cannot_open, failed);
    }
    return sheet_ok();
}

sheet_result finish_sheet_output(sheet_output &output)
{
    const sheet_result closed = close_written_file(output.stream);
    if (closed.status != sheet_status::ok)
        return closed;
    if (fsync(output.replacement.file.fd) != 0)
        return system_failure(sheet_status::write_failed, errno);
    return sheet_ok();
}

sheet_result publish_sheet_output(sheet_output &output)
{
    int error = publish_replacement(output.replacement);
    if (error == 0)
        error = close_temp_file(output.replacement.file);
    if (error != 0)
        return system_failure(sheet_status::write_failed, error);
    return sheet_ok();
}
