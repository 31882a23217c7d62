// SPDX-License-Identifier: MIT
#include "stop_signal.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <initializer_list>

#include "monotonic_clock.h"

namespace {

// Handlers may run at once on several threads (a multi-threaded program
// takes a signal on any of them), so the notes are lock-free atomics.
std::atomic<int> received{0};
std::atomic<bool> second_ends{false};
// Set once the first signal's time is known; a handler that finds the first
// signal noted but no time yet runs within a moment of it.
std::atomic<bool> first_time_known{false};
std::int64_t first_signal_ms = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free notes");

void note_signal(int signal)
{
    int none = 0;
    if (received.compare_exchange_strong(none, signal)) {
        if (second_ends.load()) {
            first_signal_ms = monotonic_ms();
            first_time_known.store(true, std::memory_order_release);
        }
        return;
    }
    if (!second_ends.load() || !first_time_known.load(std::memory_order_acquire) ||
        monotonic_ms() - first_signal_ms < second_signal_grace_ms)
        return;
    // The one step beyond noting: a run asked twice to stop must end even
    // while it is inside a library call that never comes back to the loop
    // that reads the note. The signal is blocked while its handler runs, so
    // the default action takes it as the handler returns.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    raise(signal);
}

void catch_if_default(int signal, const struct sigaction &action)
{
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
        sigaction(signal, &action, nullptr);
}

void catch_every_ending_signal(const struct sigaction &action)
{
    // SIGABRT can be caught: after a handler returns, abort() ends the
    // process all the same.
    for (int signal :
         {SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
        catch_if_default(signal, action);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catch_if_default(signal, action);
    // These also mark a fault of the program itself, which no flag gets
    // past. Their handler is reset as it runs: a real fault, met again when
    // the handler returns, ends the process as it always did, while one sent
    // by kill stops the run like the others.
    struct sigaction fault_action = action;
    fault_action.sa_flags |= SA_RESETHAND;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        catch_if_default(signal, fault_action);
}

} // namespace

void catch_stop_signals(const stop_signal_choice &choice)
{
    second_ends.store(choice.second_ends_process);
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // While one handler runs on a thread, the other stop signals wait.
    for (int signal : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = 0;
    for (int signal : {SIGHUP, SIGINT, SIGTERM})
        catch_if_default(signal, action);
    if (!choice.only_hup_int_term)
        catch_every_ending_signal(action);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal()
{
    return received.load();
}
