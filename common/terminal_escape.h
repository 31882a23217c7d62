// SPDX-License-Identifier: MIT
// Names and texts from files and command lines made safe to show on a
// terminal: nothing they hold can move the cursor, clear the screen or
// reorder what follows. The callers quote them as their messages do.
#pragma once

#include <string>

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

// As escaped_name(), but line feeds and tabs stay as they are: for a text
// of several lines, such as a description a library read from its files.
std::string escaped_text(const std::string &text);

// The inverse of escaped_name(), for names read back from a listing: every
// escape it may write (\\, \a \b \t \n \v \f \r and three octal digits
// up to \377) turns back into its byte, all else stays as it is. False for a
// backslash that starts none of these, and for a NUL byte, which no name can
// hold.
bool unescaped_name(const std::string &shown, std::string &name);
