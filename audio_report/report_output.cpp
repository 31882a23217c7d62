// SPDX-License-Identifier: MIT
#include "report_output.h"

#include <cstdarg>
#include <cstdio>

#include "standard_streams.h"

bool print_line(const char *format, ...)
{
    va_list values;
    va_start(values, format);
    int written = vfprintf(stdout, format, values);
    va_end(values);
    const bool printed = written >= 0 && fflush(stdout) == 0;
    // Kept now: the library's calls that follow may change errno.
    note_standard_output();
    return printed;
}

const char *shown_string(const char *value)
{
    return value != nullptr ? value : "(null)";
}
