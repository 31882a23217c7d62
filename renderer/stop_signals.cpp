// SPDX-License-Identifier: MIT
#include "stop_signals.h"

#include <csignal>

// A signal handler can share only this with the program.
static volatile std::sig_atomic_t caught_signal = 0;

static const int stop_signal_numbers[] = {SIGINT, SIGTERM, SIGHUP};

static void note_signal(int signal_number)
{
    if (caught_signal == 0)
        caught_signal = signal_number;
}

void catch_stop_signals()
{
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // The same signal again finds the default action and ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int number : stop_signal_numbers)
        sigaction(number, &action, nullptr);
}

int stop_signal()
{
    return caught_signal;
}

void release_stop_signals()
{
    for (int number : stop_signal_numbers)
        std::signal(number, SIG_DFL);
}

int stop_status(int signal_number)
{
    return 128 + signal_number;
}
