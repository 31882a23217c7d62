// SPDX-License-Identifier: MIT
// The renderer's messages about a file, in the form every program of the
// suite gives them: "reelwright_renderer: FILE: reason", one line.
#pragma once

#include <cstdio>
#include <string>

// The name the messages begin with.
constexpr char program_name[] = "reelwright_renderer";

// Writes the message to `stream`: `shown_name` is the file's name as
// escaped_name() shows it (or "standard output"), `format` the reason, in
// lower case, without the line feed.
void report_file_failure(std::FILE *stream, const std::string &shown_name, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
