// SPDX-License-Identifier: MIT
#include "consumer_errors.h"

// Turns the consumer's "consumer-fatal-error" event into a flag: the listener gets the watch back
// as its data pointer and sets failed.
static void on_fatal_error(mlt_properties, void *data, mlt_event_data)
{
    static_cast<consumer_error_watch *>(data)->failed = true;
}

void watch_consumer_errors(mlt_consumer consumer, consumer_error_watch &watch)
{
    mlt_events_listen(MLT_CONSUMER_PROPERTIES(consumer), &watch, "consumer-fatal-error", on_fatal_error);
}
