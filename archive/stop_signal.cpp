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

// A signal ignored from the start stays ignored; a handler already there (a
// sanitizer's) stays too.
void catch_if_default(int signal, const struct sigaction &action)
{
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
        sigaction(signal, &action, nullptr);
}

} // namespace

void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // SIGABRT can be caught: after a handler returns, abort() ends the
    // process all the same.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                       SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
        catch_if_default(signal, action);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catch_if_default(signal, action);
    // These also mark a fault of the program itself, which no flag gets
    // past. Their handler is reset as it runs: a real fault, met again when
    // the handler returns, ends the process as it always did, while one sent
    // by kill stops the run like the others.
    struct sigaction fault_action = action;
    fault_action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        catch_if_default(signal, fault_action);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal()
{
    return received;
}
