// SPDX-License-Identifier: MIT
// The converter's command line: the mode, the base name, the palette file
// and the options, and the texts of its usage and --help.
#pragma once

#include <string>

struct command_line {
    bool unpacking = false;
    bool png = false;
    bool checking = false; // --check: a build in memory that writes nothing
    std::string base;
    const char *palette_file = nullptr; // unpacking: the palette to draw in; building: -p's
};

// False for a malformed command line.
bool read_command_line(int argc, char **argv, command_line &line);

void print_usage();

// The usage and the options that come after it, for --help.
void print_help();
