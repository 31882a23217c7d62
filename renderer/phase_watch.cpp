// SPDX-License-Identifier: MIT
#include "phase_watch.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "monotonic_clock.h"
#include "stop_signal.h"

// Often enough that a signal ends a blocked phase at once to the eye.
static const auto poll_interval = std::chrono::milliseconds(20);

[[noreturn]] static void end_by_signal(int signal)
{
    std::fflush(stderr);
    std::signal(signal, SIG_DFL);
    raise(signal);
    _exit(stop_status(signal));
}

static void watch_phases(phase_watch &watch)
{
    std::unique_lock<std::mutex> hold(watch.lock);
    while (!watch.over) {
        watch.changed.wait_for(hold, poll_interval);
        if (watch.over || watch.phase == nullptr)
            continue;
        if (const int signal = stop_signal())
            end_by_signal(signal);
        if (monotonic_ms() - watch.since_ms > watch.limit_ms) {
            std::fflush(stderr);
            char line[160];
            const int length = std::snprintf(line, sizeof line,
                                             "MLT stopped making progress: %s took more than %lld s\n", watch.phase,
                                             watch.limit_ms / 1000);
            if (length > 0 && write(watch.error_fd >= 0 ? watch.error_fd : STDERR_FILENO, line,
                                    std::min(static_cast<std::size_t>(length), sizeof line - 1)) < 0) {
                // The process ends next: a lost line cannot be reported anywhere.
            }
            _exit(1);
        }
    }
}

void start_phase_watch(phase_watch &watch, long long limit_ms)
{
    watch.limit_ms = limit_ms;
    watch.error_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    watch.watcher = std::thread(watch_phases, std::ref(watch));
}

void enter_phase(phase_watch &watch, const char *phase)
{
    std::lock_guard<std::mutex> hold(watch.lock);
    watch.phase = phase;
    watch.since_ms = monotonic_ms();
}

void leave_phase(phase_watch &watch)
{
    std::lock_guard<std::mutex> hold(watch.lock);
    watch.phase = nullptr;
}

phase_watch::~phase_watch()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        over = true;
    }
    changed.notify_all();
    if (watcher.joinable())
        watcher.join();
    if (error_fd >= 0)
        close(error_fd);
}
