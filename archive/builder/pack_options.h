// SPDX-License-Identifier: MIT
// The builder's command line: the options before the datafile, the datafile
// path and where the member arguments start; and the name list of -T FILE.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "report.h"

// The index of the first argument whose first two characters are "-o", or 0
// when there is none.
int find_output_option(int argc, char **argv);

enum class pack_options_problem {
    none,
    unknown_option, // `bad` names it
    missing_value,  // `bad` is -C or -T without its value before the option
};

struct pack_options {
    const char *datafile = nullptr;                            // null when no -o gives one; "-": standard output
    std::vector<const char *> members;                         // the arguments after the datafile
    const char *source_dir = nullptr;                          // -C DIR: members are read beneath it
    const char *name_list = nullptr;                           // -T FILE: members are read from it, "-" standard input
    standard_request standard = standard_request::none;        // --help or --version
    bool standard_input_member = false;                        // "-" among the members before "--"
    pack_options_problem problem = pack_options_problem::none; // the first one
    std::string bad;
};

// The option is the first argument that begins with "-o": "-o" alone takes
// the next argument as the datafile, "-oFILE" has it attached, as getopt
// reads them. Every argument after it is a member, but for the first "--"
// of the line, which ends the options; "--help", "--version" and "-" before
// it are noted. Before the option, "-C DIR" and "-T FILE" (or "-CDIR", "-TFILE") take
// their value before the option, "--help" and "--version" (or a prefix of
// one) are noted, any other argument that begins with "-" (but "-" alone)
// is refused, and the rest are ignored.
pack_options read_pack_options(int argc, char **argv);

enum class name_list_problem {
    none,
    open_failed,   // `error` holds errno
    read_failed,   // `error` holds errno
    interrupted,   // a stop signal arrived while it waited for input
    bad_line,      // `line` holds a bad escape or a NUL byte
    empty_line,    // `line` is empty: no member has an empty name
    name_too_long, // `line` holds a name longer than 12 bytes
    too_many,      // more names than a datafile's directory can hold
    out_of_memory,
};

struct name_list_result {
    name_list_problem problem = name_list_problem::none;
    int error = 0;
    unsigned long long line = 0; // counted from 1
    dev_t device = 0;            // which file the list is, once opened
    ino_t inode = 0;
};

// Reads the member names of `path` ("-" for standard input), one a line as
// a listing shows them, un-escaping each, and appends them to `names`. A
// last line without its line end counts as well. Each line is checked as it
// is read, so that a list that cannot be packed fails at its first bad line
// and no line is held longer than a name's escapes can be.
name_list_result read_name_list(const char *path, std::vector<std::string> &names);
