// SPDX-License-Identifier: MIT
// A line on the terminal that shows how far a long pack or unpack has got:
// on standard error, only where standard error is a terminal and standard
// output is not one (the program's own lines show the progress there), and
// only once the run has taken a few seconds. It is rewritten in place, and
// erased before any other message and at the end.
#pragma once

#include <cstdint>

// Starts the clock for a run of `members` members of `bytes` bytes in all.
void start_progress_line(const char *program, std::uint64_t members, std::uint64_t bytes);

// How far the run has got; the line is redrawn a few times a second at most.
void show_progress_line(std::uint64_t members_done, std::uint64_t bytes_done);

// Erases the line if it is shown; it comes back at the next show.
void erase_progress_line();
