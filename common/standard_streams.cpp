// SPDX-License-Identifier: MIT
#include "standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool open_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor: the lower ones are open by now.
        int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

namespace {

// The errno of the first write to standard output that failed, kept because
// later calls overwrite errno long before the run ends.
int lost_output_error = 0;

} // namespace

void note_standard_output()
{
    if (lost_output_error == 0 && std::ferror(stdout))
        lost_output_error = errno != 0 ? errno : EIO;
}

bool standard_output_failed()
{
    note_standard_output();
    return lost_output_error != 0;
}

bool flush_standard_output()
{
    std::fflush(stdout);
    return !standard_output_failed();
}

namespace {

// Reads only what was noted: after fclose(stdout), stdout is not to be
// looked at.
bool report_noted_loss(const char *program)
{
    if (lost_output_error == 0)
        return false;
    std::fprintf(stderr, "%s: standard output: %s\n", program, std::strerror(lost_output_error));
    return true;
}

} // namespace

bool report_lost_standard_output(const char *program)
{
    note_standard_output();
    return report_noted_loss(program);
}

int finish_standard_output(const char *program, int status, int failure_status)
{
    note_standard_output();
    errno = 0;
    bool closed = std::fclose(stdout) == 0;
    if (!closed && lost_output_error == 0)
        lost_output_error = errno != 0 ? errno : EIO;
    return report_noted_loss(program) ? failure_status : status;
}

namespace {

void open_before_libraries(int, char **, char **)
{
    open_standard_streams();
}

} // namespace

// Also run before the shared libraries' initialisation, which comes before
// main: OpenAL, for one, opens its log file there.
__attribute__((section(".preinit_array"),
               used)) void (*const open_standard_streams_early)(int, char **, char **) = open_before_libraries;
