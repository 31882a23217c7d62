// SPDX-License-Identifier: MIT
// Messages of the archive tools: progress on standard output, failures on
// standard error after whatever progress standard output holds, so both stay
// in order on one terminal.
#pragma once

void report_progress(const char *format, ...) __attribute__((format(printf, 1, 2)));
void report_failure(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Answers a lone "--help" (with `usage`) or "--version" on standard output;
// true when it did, and the run ends with status 0.
bool answer_standard_option(int argc, char **argv, const char *program, const char *usage);

// True once a write to standard output has failed: the run then ends, and
// finish_standard_output() says why.
bool standard_output_failed();

// Writes out what standard output holds; false when any of it was lost.
bool flush_standard_output();

// Flushes and closes standard output at the end of a run: `status`, or 1
// after reporting "writing standard output" when any of it was lost.
int finish_standard_output(int status);
