// SPDX-License-Identifier: MIT
// The options of MLT's own command-line tool that say how a run goes rather
// than what the project is: what MLT logs, how the render's progress shows,
// and the runs that answer a question instead of rendering.
#pragma once

#include <framework/mlt.h>
#include <optional>
#include <string>

#include "boingle_version.h"

// Of "-version" and "-query", the first one given answers instead of a
// render; "-help" counts only as the one argument, as "--help" does.
struct run_options {
    standard_option standard = standard_option::none; // "-help" or "-version"
    bool query = false;
    std::optional<std::string> query_operand; // what "-query" asks about; none for the overview
    int log_level = MLT_LOG_WARNING;          // of the last "-quiet", "-verbose" or "-debug"
    bool progress = false;                    // "-progress": frame records, terminal or not
    bool silent = false;                      // "-silent" or "-quiet": no progress shown at all
    std::optional<std::string> repository;    // "-repository": the directory of MLT's modules
    bool speedup = true;                      // false with "-no-speedup": rendered as MLT's own tool renders
};

// args holds the count arguments after the program name. The operands of
// "-consumer", "-serialise", "-profile" and "-repository" are stepped over,
// so they are never taken for one of these options.
run_options read_run_options(int count, char *const *args);

// Whether the argument is one of these options that take no operand; none of
// them belongs to a saved project.
bool is_run_option(const char *arg);

// Whether the argument is an option of these that takes an operand: then
// neither belongs to a saved project, nor is given to MLT's producer.
bool is_run_option_with_operand(const char *arg);
