// SPDX-License-Identifier: MIT
#include "report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boingle_version.h"

namespace {

// The errno of the first write to standard output that failed, kept because
// later calls overwrite errno long before the run ends.
int lost_output_error = 0;

void note_output_failure()
{
    if (lost_output_error == 0 && std::ferror(stdout))
        lost_output_error = errno != 0 ? errno : EIO;
}

} // namespace

void report_progress(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    note_output_failure();
}

void report_failure(const char *format, ...)
{
    std::fflush(stdout);
    note_output_failure();
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

bool answer_standard_option(int argc, char **argv, const char *program, const char *usage)
{
    switch (find_standard_option(argc, argv)) {
    case standard_option::help:
        report_progress("%s", usage);
        return true;
    case standard_option::version:
        write_version_line(stdout, program);
        note_output_failure();
        return true;
    case standard_option::none:
        break;
    }
    return false;
}

bool standard_output_failed()
{
    note_output_failure();
    return lost_output_error != 0;
}

bool flush_standard_output()
{
    std::fflush(stdout);
    return !standard_output_failed();
}

int finish_standard_output(int status)
{
    note_output_failure();
    errno = 0;
    bool closed = std::fclose(stdout) == 0;
    if (!closed && lost_output_error == 0)
        lost_output_error = errno != 0 ? errno : EIO;
    if (lost_output_error == 0)
        return status;
    std::fprintf(stderr, "writing standard output: %s\n", std::strerror(lost_output_error));
    return 1;
}
