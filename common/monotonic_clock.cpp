// SPDX-License-Identifier: MIT
#include "monotonic_clock.h"

#include <time.h>

std::int64_t monotonic_ns()
{
    // clock_gettime is async-signal-safe, and CLOCK_MONOTONIC cannot fail.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t monotonic_ms()
{
    return monotonic_ns() / 1000000;
}
