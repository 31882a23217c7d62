// SPDX-License-Identifier: MIT
#include "report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boingle_version.h"
#include "progress_line.h"
#include "stop_signal.h"
#include "terminal_escape.h"

namespace {

bool progress_on_standard_error = false;

} // namespace

void report_progress(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(progress_on_standard_error ? stderr : stdout, format, args);
    va_end(args);
    note_standard_output();
}

void send_progress_to_standard_error()
{
    progress_on_standard_error = true;
}

void report_failure(const char *format, ...)
{
    erase_progress_line();
    std::fflush(stdout);
    note_standard_output();
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

bool answer_standard_request(standard_request request, const char *program, const char *usage)
{
    switch (request) {
    case standard_request::help:
        report_progress("%s", usage);
        return true;
    case standard_request::version:
        write_version_line(stdout, program);
        note_standard_output();
        return true;
    case standard_request::none:
        break;
    }
    return false;
}

void report_usage_error(const char *program, const char *usage, const char *format, ...)
{
    erase_progress_line();
    std::fflush(stdout);
    note_standard_output();
    std::fprintf(stderr, "%s: ", program);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n%s", usage);
}

int run_archive_tool(int argc, char **argv, int (*run)(int argc, char **argv))
{
    if (!open_standard_streams())
        return 1;
    read_name_charset();
    catch_stop_signals();
    int status = run(argc, argv);
    erase_progress_line();
    // A stopped run says nothing more; its status tells why it ended. A run
    // that got to its end has done its work, whatever arrived after.
    if (status != 0 && stop_signal() != 0)
        return stop_status(stop_signal());
    return finish_standard_output(status, 1);
}
