// SPDX-License-Identifier: MIT
// What the wait for the consumer prints about the render's progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Prints "Current Position" when position passes the highest one printed so
// far, and then remembers it. Returns whether a line was printed.
bool report_position(std::FILE *messages, int32_t position, int32_t &last_reported);

// The progress line: frame N of M, the percentage, and once a frame is done
// the frames per second and the time left, after seconds spent rendering.
std::string progress_text(long long frame, long long frames, double seconds);

// The progress line as a terminal shows it.
struct progress_display {
    bool started = false;
    std::int64_t start_ns = 0;
    std::int64_t shown_at_ns = 0;
    std::size_t width = 0;   // of the text on the line now; 0 when it is clear
    long long recorded = -1; // the position of the last frame record
};

// The frame record of "-progress", as MLT's own tool prints it: "Current
// Frame:" and the position, then the percentage of the frames to render,
// both right-aligned in 10 characters, ended by a carriage return. Printed
// when the position differs from the one printed last, for logs as well as
// terminals.
void show_frame_record(std::FILE *messages, progress_display &display, long long position, long long frames);

// Rewrites the line in place with a carriage return, a few times a second at
// the most.
void show_progress(std::FILE *messages, progress_display &display, long long frame, long long frames);

// Blanks the line and leaves the cursor at its start.
void clear_progress(std::FILE *messages, progress_display &display);
