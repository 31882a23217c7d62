// SPDX-License-Identifier: MIT
#include "library_messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "mlt_log.h"
#include "terminal_escape.h"

namespace {

std::atomic<bool> escaping{false};

// Whether the code at that address is the program's own.
bool from_program(const void *caller)
{
    static Dl_info program{};
    static const bool known = dladdr(reinterpret_cast<const void *>(&from_program), &program) != 0;
    Dl_info info;
    return !known || dladdr(caller, &info) == 0 || info.dli_fbase == program.dli_fbase;
}

int print_escaped(std::FILE *stream, const char *format, va_list args)
{
    va_list counted;
    va_copy(counted, args);
    const int length = std::vsnprintf(nullptr, 0, format, counted);
    va_end(counted);
    if (length < 0)
        return length;
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    if (std::fputs(escaped_text(std::string(text.data(), static_cast<std::size_t>(length))).c_str(), stream) == EOF)
        return -1;
    return length;
}

template <typename function> function next(const char *name)
{
    return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

using vfprintf_function = int (*)(std::FILE *, const char *, va_list);
using vfprintf_chk_function = int (*)(std::FILE *, int, const char *, va_list);

int print(std::FILE *stream, int flag, const char *format, va_list args, const void *caller)
{
    if (escaping && stream == stderr && !standard_error_kept_aside() && !from_program(caller))
        return print_escaped(stream, format, args);
    if (flag < 0) {
        static const vfprintf_function plain = next<vfprintf_function>("vfprintf");
        return plain != nullptr ? plain(stream, format, args) : -1;
    }
    static const vfprintf_chk_function checked = next<vfprintf_chk_function>("__vfprintf_chk");
    return checked != nullptr ? checked(stream, flag, format, args) : -1;
}

} // namespace

void escape_library_messages()
{
    escaping = true;
}

extern "C" {

int vfprintf(std::FILE *stream, const char *format, va_list args)
{
    return print(stream, -1, format, args, __builtin_return_address(0));
}

int fprintf(std::FILE *stream, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int printed = print(stream, -1, format, args, __builtin_return_address(0));
    va_end(args);
    return printed;
}

int __vfprintf_chk(std::FILE *stream, int flag, const char *format, va_list args)
{
    return print(stream, flag, format, args, __builtin_return_address(0));
}

int __fprintf_chk(std::FILE *stream, int flag, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int printed = print(stream, flag, format, args, __builtin_return_address(0));
    va_end(args);
    return printed;
}

} // extern "C"
