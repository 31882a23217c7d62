// SPDX-License-Identifier: MIT
// The extractor's command line, read as getopt_long reads one: options
// anywhere until "--", then the datafile and the members named after it.
#pragma once

#include <string>
#include <vector>

#include "report.h"

enum class options_problem {
    none,
    unknown_option, // `bad` names it
    missing_value,  // `bad` is an option given without its value
};

struct extract_options {
    bool list_only = false;        // -t
    bool names_only = false;       // -n
    bool tsv = false;              // --tsv: the listing as tab-separated fields
    bool make_directories = false; // -d
    bool durable = false;          // --sync
    const char *target = nullptr;  // -C DIR
    const char *datafile = nullptr;
    std::vector<const char *> members; // only these are written, when any
    // --help or --version, wherever it stands before "--": answered alone,
    // whatever else the line holds.
    standard_request standard = standard_request::none;
    options_problem problem = options_problem::none; // the first one
    std::string bad;
};

// "-t", "-n", "-d", "-C DIR" (or "-CDIR"), short options combined as in
// "-td", and "--tsv", "--sync", "--help", "--version" (or a prefix of one
// alone) count wherever they stand until "--". The first other argument is
// the datafile and the rest are members.
extract_options read_extract_options(int argc, char **argv);
