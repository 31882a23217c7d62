// SPDX-License-Identifier: MIT
#include "file_message.h"

#include <cstdarg>
#include <vector>

void report_file_failure(std::FILE *stream, const std::string &shown_name, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list counted;
    va_copy(counted, args);
    const int length = std::vsnprintf(nullptr, 0, format, counted);
    va_end(counted);
    std::vector<char> reason(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(reason.data(), reason.size(), format, args);
    va_end(args);
    // Written at once, so that no line of MLT's threads lands inside it.
    const std::string line = std::string(program_name) + ": " + shown_name + ": " + reason.data() + "\n";
    std::fputs(line.c_str(), stream);
}
