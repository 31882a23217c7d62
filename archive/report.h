// SPDX-License-Identifier: MIT
// Messages of the archive tools: progress on standard output, failures on
// standard error after whatever progress standard output holds, so both stay
// in order on one terminal.
#pragma once

#include "standard_streams.h"

void report_progress(const char *format, ...) __attribute__((format(printf, 1, 2)));
// From now on the progress goes to standard error: standard output carries
// the datafile.
void send_progress_to_standard_error();
void report_failure(const char *format, ...) __attribute__((format(printf, 1, 2)));

// --help or --version on a command line: either is answered alone.
enum class standard_request { none, help, version };

// Answers --help (with `usage`) or --version on standard output; true when
// there was one to answer, and the run ends with status 0.
bool answer_standard_request(standard_request request, const char *program, const char *usage);

// A command line that cannot be read: the complaint, one line naming what
// was wrong, then the usage, on standard error; the run ends with status 1.
void report_usage_error(const char *program, const char *usage, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Lost standard output (standard_output_failed() and the rest) is told of
// as in every program; it ends an archive tool's run with status 1.

// An archive tool's main(): the standard streams opened, the charset of
// names read and the stop signals caught, then `run`; a run stopped by a
// signal ends with that signal's status and says nothing more, and lost
// standard output fails a run that got to its end.
int run_archive_tool(int argc, char **argv, int (*run)(int argc, char **argv));
