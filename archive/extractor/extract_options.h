// SPDX-License-Identifier: MIT
// The extractor's command line: options before and after the datafile, the
// datafile, and the members named after it.
#pragma once

#include <vector>

enum class options_problem {
    none,
    unknown_option, // `bad` names it
    missing_value,  // `bad` is an option given as the last argument
    not_alone,      // `bad` is --help or --version among other arguments
};

struct extract_options {
    bool list_only = false;        // -t
    bool names_only = false;       // -n
    bool make_directories = false; // -d
    bool durable = false;          // --sync
    const char *target = nullptr;  // -C DIR
    const char *datafile = nullptr;
    std::vector<const char *> members; // only these are written, when any
    options_problem problem = options_problem::none;
    const char *bad = nullptr;
};

// "-t", "-n", "-d" and "-C DIR" count wherever they stand, each as an
// argument of its own, until "--". The first other argument is the datafile
// and the rest are members; before the datafile, any other argument that
// begins with "-" (but "-" itself) is refused.
extract_options read_extract_options(int argc, char **argv);
