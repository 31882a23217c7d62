// SPDX-License-Identifier: MIT
// How the converter's steps tell the user what became of a file: one
// message on standard output for each outcome, and the exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sheet_output.h"
#include "sheet_picture.h"
#include "sheet_status.h"

constexpr int sheet_exit_usage = 1;
constexpr int sheet_exit_failure = 255;

// ".png" or ".pcx": the sheet picture's extension.
const char *picture_extension(bool png);

// The content's kind for a bad_input message:
// "boingle-sheetpress: <file>: bad <kind>: <reason>".
// `base` is the base name that the file's name was made from, for a hint when
// it cannot be opened; empty for a name used as typed. Returns the exit
// status: 0 when the operation succeeded.
int report(const sheet_result &result, const std::string &name, const char *kind, const std::string &base = {});

// `name` as the terminal may show it (control bytes escaped).
std::string escaped(const std::string &name);

// "boingle-sheetpress: NAME: REASON", the name escaped: the form of every
// message about a file but "Couldn't open file" and the parse error, which
// keep the first converter's words.
std::string program_line(const std::string &name, const std::string &reason);

// After a stop signal, a line that says so and the status it ends the run
// with; 0 while none has come. Files not yet published are then discarded,
// so the old ones stay as they were.
int report_stop(const std::string &base);

// Starts `output` for `name`, has `write(stream)` fill it and finishes it:
// complete, but not yet under its name. The exit status, after the report
// of a failure (`kind` and `base` as for report()).
template <typename writer>
int write_complete_file(const std::string &name, const char *kind, const std::string &base, sheet_output &output,
                        writer write)
{
    sheet_result written = open_sheet_output(name, output);
    if (written.status == sheet_status::ok)
        written = write(output.stream.get());
    if (written.status == sheet_status::ok)
        written = finish_sheet_output(output);
    return report(written, name, kind, base);
}

// Each warning of an operation, as a line naming the file it is about.
void add_warnings(std::vector<std::string> &warnings, const std::string &name, const std::vector<std::string> &found);

// Prints each line, in order.
void print_lines(const std::vector<std::string> &lines);

// The palette file named on the command line, if any. One that cannot be
// had is refused before anything is written: it would colour the sheet, or
// map the bank, otherwise than the user asked.
int read_palette(const char *palette_file, std::optional<sheet_palette> &palette, std::vector<std::string> &warnings);
