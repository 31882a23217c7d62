// SPDX-License-Identifier: MIT
#include "report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boingle_version.h"

void report_progress(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    note_standard_output();
}

void report_failure(const char *format, ...)
{
    std::fflush(stdout);
    note_standard_output();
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
        note_standard_output();
        return true;
    case standard_option::none:
        break;
    }
    return false;
}
