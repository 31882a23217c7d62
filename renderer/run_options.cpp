// SPDX-License-Identifier: MIT
#include "run_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
};

// "-query" is left out because it may take an operand.
static const char *const flag_options[] = {"-quiet", "-verbose", "-debug", "-silent", "-progress", "-help", "-version"};

static const char stall_limit_option[] = "-stall-limit";

static bool takes_operand(const char *arg)
{
    return std::strcmp(arg, "-consumer") == 0 || std::strcmp(arg, "-serialise") == 0 ||
           std::strcmp(arg, "-profile") == 0 || std::strcmp(arg, stall_limit_option) == 0;
}

// Whole seconds in decimal digits, nothing else, within the range.
static bool read_stall_limit(const char *text, long &seconds)
{
    if (*text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > longest_stall_limit_seconds)
        return false;
    seconds = value;
    return true;
}

static void take_stall_limit(run_options &options, int count, char *const *args, int at)
{
    const char *operand = at + 1 < count ? args[at + 1] : "";
    if (!read_stall_limit(operand, options.stall_limit_seconds) && !options.bad_stall_limit)
        options.bad_stall_limit = operand;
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
        if (std::strcmp(arg, stall_limit_option) == 0)
            take_stall_limit(options, count, args, i);
        if (takes_operand(arg)) {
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

std::vector<char *> project_arguments(int count, char *const *args)
{
    std::vector<char *> kept;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], stall_limit_option) == 0) {
            i++;
            continue;
        }
        kept.push_back(args[i]);
        if (takes_operand(args[i]) && i + 1 < count)
            kept.push_back(args[++i]);
    }
    // MLT's producer for command lines looks past the end of the list after
    // an option that lacks its operand, as a trailing "-consumer" does.
    kept.insert(kept.end(), {nullptr, nullptr, nullptr});
    return kept;
}
