// SPDX-License-Identifier: MIT
#include "stop_signal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t received = 0;

void note_signal(int signal)
{
    if (received == 0)
        received = signal;
}

} // namespace

void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal()
{
    return received;
}
