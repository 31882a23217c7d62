// SPDX-License-Identifier: MIT
#include "terminal_keys.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

#include "stop_signal.h"

terminal_keys::~terminal_keys()
{
    end_terminal_keys(*this);
}

bool start_terminal_keys(terminal_keys &keys)
{
    // A program in the background that changes its terminal is stopped by
    // the terminal's SIGTTOU.
    if (isatty(STDIN_FILENO) == 0 || tcgetpgrp(STDIN_FILENO) != getpgrp())
        return false;
    if (tcgetattr(STDIN_FILENO, &keys.saved) != 0)
        return false;
    termios single = keys.saved;
    single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // A read returns at once, with what has been typed or nothing.
    single.c_cc[VMIN] = 0;
    single.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &single) != 0)
        return false;
    keys.active = true;
    return true;
}

// Short beside a person's reaction, long beside a poll's cost.
static const long pause_poll_ns = 20 * 1000 * 1000;

// The pause ends when space is typed again, "q" is, a stop signal comes or
// the wait is over, whichever is first.
static void on_frame_show(mlt_properties, void *data, mlt_event_data)
{
    auto *keys = static_cast<terminal_keys *>(data);
    while (keys->paused && !keys->ended && stop_signal() == 0) {
        timespec left = {0, pause_poll_ns};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
}

void pause_consumer_on_keys(mlt_consumer consumer, terminal_keys &keys)
{
    mlt_events_listen(MLT_CONSUMER_PROPERTIES(consumer), &keys, "consumer-frame-show", on_frame_show);
}

bool read_stop_key(terminal_keys &keys)
{
    if (!keys.active)
        return false;
    char typed[64];
    ssize_t got;
    while ((got = read(STDIN_FILENO, typed, sizeof typed)) > 0) {
        for (ssize_t i = 0; i < got; i++) {
            if (typed[i] == 'q') {
                keys.paused = false;
                return true;
            }
            if (typed[i] == ' ')
                keys.paused = !keys.paused;
        }
    }
    return false;
}

void end_terminal_keys(terminal_keys &keys)
{
    keys.ended = true;
    keys.paused = false;
    if (keys.active) {
        // What was typed and not read is no input for whatever runs next.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &keys.saved);
        keys.active = false;
    }
}
