// SPDX-License-Identifier: MIT
// Time for measuring waits and durations: the monotonic clock, which no
// change of the wall clock moves.
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary start. Safe to call in a signal handler.
std::int64_t monotonic_ns();

// The same in whole milliseconds.
std::int64_t monotonic_ms();
