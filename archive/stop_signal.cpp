// SPDX-License-Identifier: MIT
#include "stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t received = 0;

void note_signal(int signal)
{
    if (received == 0)
        received = signal;
}

void catch_unless_ignored(int signal, const struct sigaction &action)
{
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
        sigaction(signal, &action, nullptr);
}

} // namespace

void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS mark a fault of
    // the program itself, which no flag can get past. SIGABRT can be caught:
    // after a handler returns, abort() ends the process all the same.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                       SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
        catch_unless_ignored(signal, action);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catch_unless_ignored(signal, action);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal()
{
    return received;
}
