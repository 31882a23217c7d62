// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <framework/mlt.h>

// Set from the consumer's own thread when it gives up, for instance because
// it cannot open its output; such a consumer still just stops.
struct consumer_error_watch {
    std::atomic<bool> failed{false};
};

// The watch must outlive the consumer.
void watch_consumer_errors(mlt_consumer consumer, consumer_error_watch &watch);
