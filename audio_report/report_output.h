// SPDX-License-Identifier: MIT
// Report lines on standard output.
#pragma once

// Prints one line and flushes it, so that everything reported so far is on
// the output even if the audio library takes the process down later.
// Returns false when the line could not be written, which
// report_lost_standard_output() then reports.
bool print_line(const char *format, ...) __attribute__((format(printf, 1, 2)));

// What a string query returned, fit for "%s": "(null)" for no string.
const char *shown_string(const char *value);
