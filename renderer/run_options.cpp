// SPDX-License-Identifier: MIT
#include "run_options.h"

#include <cstring>

#include "command_line.h"

namespace {

struct level_option {
    const char *name;
    int level;
};

} // namespace

static const level_option level_options[] = {
    {"-quiet", MLT_LOG_QUIET},
    {"-verbose", MLT_LOG_VERBOSE},
    {"-debug", MLT_LOG_DEBUG},
    {"-timings", MLT_LOG_TIMINGS},
};

static const char *const flag_options[] = {"-quiet", "-verbose", "-debug",      "-silent", "-progress",
                                           "-help",  "-version", "-no-speedup", "-timings"};

static bool takes_operand(int count, char *const *args, int i)
{
    if (std::strcmp(args[i], "-serialise") == 0)
        return serialise_has_operand(count, args, i);
    return std::strcmp(args[i], "-consumer") == 0 || std::strcmp(args[i], "-profile") == 0 ||
           is_run_option_with_operand(args[i]);
}

bool is_run_option_with_operand(const char *arg)
{
    return std::strcmp(arg, "-repository") == 0;
}

bool is_run_option(const char *arg)
{
    for (const char *name : flag_options)
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

run_options read_run_options(int count, char *const *args)
{
    run_options options;
    if (count == 1 && std::strcmp(args[0], "-help") == 0) {
        options.standard = standard_option::help;
        return options;
    }
    for (int i = 0; i < count; i++) {
        const char *arg = args[i];
        if (takes_operand(count, args, i)) {
            if (is_run_option_with_operand(arg) && i + 1 < count)
                options.repository = args[i + 1];
            i++;
            continue;
        }
        for (const level_option &option : level_options)
            if (std::strcmp(arg, option.name) == 0)
                options.log_level = option.level;
        if (std::strcmp(arg, "-quiet") == 0 || std::strcmp(arg, "-silent") == 0)
            options.silent = true;
        else if (std::strcmp(arg, "-progress") == 0)
            options.progress = true;
        else if (std::strcmp(arg, "-no-speedup") == 0)
            options.speedup = false;
        if (options.standard != standard_option::none || options.query)
            continue;
        if (std::strcmp(arg, "-version") == 0) {
            options.standard = standard_option::version;
        } else if (std::strcmp(arg, "-query") == 0) {
            options.query = true;
            // As with MLT's own tool, an option after "-query" is no operand of it.
            if (i + 1 < count && args[i + 1][0] != '-')
                options.query_operand = args[++i];
        }
    }
    return options;
}
