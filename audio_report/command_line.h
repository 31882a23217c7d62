// SPDX-License-Identifier: MIT
// audioreport's command line: --all, --help, --version and an optional
// device name.
#pragma once

#include <string>

enum class report_action { report, help, version, refused };

struct report_request {
    report_action action = report_action::report;
    // Every device the library lists instead of one.
    bool all_devices = false;
    // The device to open; none given means the default device.
    bool named_device = false;
    std::string device_name;
    // What a refused command line got wrong, for "audioreport: ...".
    std::string refusal;
};

extern const char usage_line[];
extern const char help_text[];

// Reads the command line as getopt_long reads it: options anywhere before
// "--", --help and --version answering wherever they stand.
report_request read_command_line(int argc, char **argv);
