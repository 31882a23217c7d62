// SPDX-License-Identifier: MIT
// The phases in which MLT works on the program's own thread and may never
// come back: making the project (a clip that is a FIFO nobody writes, a
// server that never answers), saving it, and a consumer's start (the xml
// consumer writes its whole document there). A thread of the program's own
// watches them: the first stop signal ends the process with the signal's
// own action, and a phase that lasts longer than the stall limit ends it
// with status 1 and a line that says which phase it was. Nothing has been
// written in those phases that a stop could finish.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

struct phase_watch {
    std::mutex lock;
    std::condition_variable changed;
    const char *phase = nullptr; // the phase watched, none between phases
    long long since_ms = 0;
    long long limit_ms = 0;
    bool over = false;
    int error_fd = -1; // standard error as it was at the start: MLT's making of the project puts another in its place
    std::thread watcher;

    phase_watch() = default;
    ~phase_watch();
    phase_watch(const phase_watch &) = delete;
    phase_watch &operator=(const phase_watch &) = delete;
};

// Starts the watching thread, with no phase watched yet.
void start_phase_watch(phase_watch &watch, long long limit_ms);

// Watches the phase named, "making the project" say, from now on.
void enter_phase(phase_watch &watch, const char *phase);

// Watches no phase until the next one.
void leave_phase(phase_watch &watch);
