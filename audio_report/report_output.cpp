// SPDX-License-Identifier: MIT
#include "report_output.h"

#include <cstdarg>
#include <cstdio>

bool print_line(const char *format, ...)
{
    va_list values;
    va_start(values, format);
    int written = vfprintf(stdout, format, values);
    va_end(values);
    // vfprintf may only fill the buffer, so a write error can first show up in fflush; both must
    // succeed.
    return written >= 0 && fflush(stdout) == 0;
}

const char *shown_string(const char *value)
{
    return value != nullptr ? value : "(null)";
}
