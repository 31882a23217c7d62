// SPDX-License-Identifier: MIT
// Messages of the archive tools: progress on standard output, failures on
// standard error after whatever progress standard output holds, so both stay
// in order on one terminal; and names made safe to show.
#pragma once

#include <string>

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

// Reads the character set of the user's locale (LC_CTYPE only, so that no
// number or message changes), which decides how escaped_name() shows bytes
// of 0x80 and above. Until it is called, they are escaped.
void read_name_charset();

// `name` as a message may show it: control bytes, DEL and every byte of 0x80
// and above escaped the way GNU tar escapes them (a backslash doubled, \n,
// \t, and three octal digits for the rest); all else as it is. In a UTF-8
// locale, valid UTF-8 is shown as it is, except C1 controls and the
// bidirectional overrides and isolates, which a terminal acts on.
std::string escaped_name(const std::string &name);

// The inverse of escaped_name(), for names read back from a listing: every
// escape it may write (\\, \a \b \t \n \v \f \r and three octal digits
// up to \377) turns back into its byte, all else stays as it is. False for a
// backslash that starts none of these, and for a NUL byte, which no name can
// hold.
bool unescaped_name(const std::string &shown, std::string &name);
