// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <framework/mlt.h>

#include "consumer_errors.h"

// Prints "Current Position" when position passes the highest one printed so
// far, and then remembers it. Returns whether a line was printed.
bool report_position(std::FILE *messages, int32_t position, int32_t &last_reported);

// Waits for a started consumer until the producer is done, the consumer stops
// or it reports a fatal error. With stats_on set, prints each new highest
// position that a poll sees. The wait ends with a lone line feed unless it
// was over at once.
void wait_for_consumer(std::FILE *messages, mlt_producer producer, mlt_consumer consumer, int stats_on,
                       const consumer_error_watch &errors);
