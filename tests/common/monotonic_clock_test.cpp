// SPDX-License-Identifier: MIT
#include "monotonic_clock.h"

#include <gtest/gtest.h>
#include <time.h>

TEST(monotonic_clock, counts_a_sleep_in_both_units)
{
    const std::int64_t start_ns = monotonic_ns();
    const std::int64_t start_ms = monotonic_ms();
    timespec pause = {0, 30 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0) {
    }
    EXPECT_GE(monotonic_ns() - start_ns, 30 * 1000 * 1000);
    // Whole milliseconds, each cut down: at most one is lost.
    EXPECT_GE(monotonic_ms() - start_ms, 29);
}
