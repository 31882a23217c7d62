// SPDX-License-Identifier: MIT
// The options of MLT's own command-line tool that say how a run goes rather
// than what the project is: what MLT logs, how the render's progress shows,
// and the runs that answer a question instead of rendering.
#pragma once

#include <framework/mlt.h>
#include <optional>
#include <string>
#include <vector>

#include "boingle_version.h"

// How long a render may go on without any progress from MLT, unless
// "-stall-limit" says otherwise, and the longest it may say.
constexpr long default_stall_limit_seconds = 60;
constexpr long longest_stall_limit_seconds = 86400;

// Of "-version" and "-query", the first one given answers instead of a
// render; "-help" counts only as the one argument, as "--help" does.
struct run_options {
    standard_option standard = standard_option::none; // "-help" or "-version"
    bool query = false;
    std::optional<std::string> query_operand;               // what "-query" asks about; none for the overview
    int log_level = MLT_LOG_WARNING;                        // of the last "-quiet", "-verbose" or "-debug"
    bool progress = false;                                  // "-progress": frame records, terminal or not
    bool silent = false;                                    // "-silent" or "-quiet": no progress shown at all
    long stall_limit_seconds = default_stall_limit_seconds; // of the last "-stall-limit"
    // The operand of a "-stall-limit" that gives no whole number of seconds
    // from 1 to the longest, "" when it has none.
    std::optional<std::string> bad_stall_limit;
};

// args holds the count arguments after the program name. The operands of
// "-consumer", "-serialise" and "-profile" are stepped over, so they are never
// taken for one of these options.
run_options read_run_options(int count, char *const *args);

// Whether the argument is one of these options that take no operand; none of
// them belongs to a saved project.
bool is_run_option(const char *arg);

// The arguments without each "-stall-limit" and its operand, which MLT would
// take for a clip, ended by null entries as MLT expects its argument lists.
std::vector<char *> project_arguments(int count, char *const *args);
