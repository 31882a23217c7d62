// SPDX-License-Identifier: MIT
// What a library prints on standard error by itself, past every log
// callback: x264 reports a preset it does not know (a name from the command
// line) with its own fprintf before ffmpeg's log takes over. The program's
// own fprintf(), vfprintf() and their fortified forms (exported, as
// pthread_create is) print such a text escaped, line feeds and tabs kept;
// the program's own messages, which escape their names already, pass as
// they are.
#pragma once

// Escapes the libraries' texts from now on.
void escape_library_messages();
