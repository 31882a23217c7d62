// SPDX-License-Identifier: MIT
// The converter's command line, read as getopt_long reads one: options
// anywhere before "--", the mode's operands in order, and whatever else
// refused by name. The texts of its usage and --help.
#pragma once

#include <string>

struct command_line {
    bool unpacking = false;
    bool starting = false;   // --new: an empty sheet to draw a new bank on, unpacked from nothing
    bool previewing = false; // --preview: BASE-preview.png, the sheet with its records marked
    bool png = false;
    bool checking = false; // --check: a build in memory that writes nothing
    bool nearest = false;  // --nearest: a colour the palette lacks takes its nearest entry
    std::string base;
    const char *palette_file = nullptr;   // unpacking: the palette to draw in; building: -p's
    const char *palette_export = nullptr; // --export-palette FILE: -p's palette, or BASE.txt's, written there
};

enum class command_line_answer {
    run,     // `line` holds what to do
    help,    // --help was given: print the help and do nothing else
    version, // --version likewise
    usage,   // malformed: print `fault` (when there is one) and the usage
};

struct command_line_reading {
    command_line_answer answer = command_line_answer::run;
    // One line naming what is wrong, the name escaped for the terminal;
    // empty where the usage alone says it (no base name).
    std::string fault;
};

// Reads argv as getopt_long does, reordering it. "-unpack", the word spelled
// out, is taken for -u.
command_line_reading read_command_line(int argc, char **argv, command_line &line);

// The usage text that a malformed command line prints.
void print_usage();

// --help: the installed program's name, its forms and every option.
void print_help();
