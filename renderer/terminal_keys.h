// SPDX-License-Identifier: MIT
// The keys of MLT's own tool while a render runs, read from standard input
// when it is the terminal the program runs in the foreground of: "q" stops
// the render as an interrupt does, space pauses and resumes it. Standard
// input that is no such terminal is never touched.
#pragma once

#include <atomic>
#include <framework/mlt.h>
#include <termios.h>

struct terminal_keys {
    bool active = false; // the terminal is set up for single keys
    termios saved{};     // its settings before, given back at the end
    std::atomic<bool> paused{false};
    std::atomic<bool> ended{false}; // the wait is over; a paused consumer goes on to its stop

    terminal_keys() = default;
    terminal_keys(const terminal_keys &) = delete;
    terminal_keys &operator=(const terminal_keys &) = delete;
    ~terminal_keys();
};

// Reads single keys, unechoed, from here on, if standard input is such a
// terminal. Returns whether it is.
bool start_terminal_keys(terminal_keys &keys);

// Holds the consumer's thread before each frame it puts out while the
// render is paused. The keys must outlive the consumer.
void pause_consumer_on_keys(mlt_consumer consumer, terminal_keys &keys);

// Reads the keys typed since the last call, without waiting; space turns the
// pause on or off. Returns whether "q" was typed, which also ends the pause.
bool read_stop_key(terminal_keys &keys);

// Ends the pause for good and gives the terminal its settings back.
void end_terminal_keys(terminal_keys &keys);
