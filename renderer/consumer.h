// SPDX-License-Identifier: MIT
// The run's MLT consumer: making it, linking it with the producer, its
// settings and range, starting it, and waiting while it renders.
#pragma once

#include <atomic>
#include <cstdio>
#include <framework/mlt.h>
#include <string>
#include <vector>

#include "command_line.h"
#include "mlt_handles.h"

// Makes the consumer named by "id[:arg]" (MLT's default consumer when text is
// null) and links it and the producer to each other without either owning the
// other. Returns null when MLT cannot make it.
mlt_consumer make_linked_consumer(mlt_profile profile, const char *text, mlt_producer producer);

// Links a consumer to a producer made again for it.
void link_consumer(mlt_consumer consumer, mlt_producer producer);

// The consumer of the last "-consumer", or null: when it could not be made,
// or when there was no "-consumer".
consumer_handle make_requested_consumer(mlt_profile profile, const std::vector<consumer_request> &requests,
                                        mlt_producer producer);

// The consumer text of the last "-consumer"; null when there is none or it
// names none, and MLT's default consumer is meant.
const char *last_consumer_text(const std::vector<consumer_request> &requests);

// The service name of a consumer, "" when it has none.
std::string consumer_service(mlt_consumer consumer);

// Hands every "-consumer" setting to the producer's group and the whole group
// to the consumer. Without a group there is nowhere to put them; they are
// skipped.
void pass_consumer_settings(mlt_consumer consumer, mlt_producer producer,
                            const std::vector<consumer_request> &requests);

// Limits the producer to the "in" and "out" positions that the consumer was
// given, as MLT's own command-line tool does; a position of 0 or less, or an
// unset one, leaves that end as it is.
void apply_consumer_range(mlt_consumer consumer, mlt_producer producer);

// Set from the consumer's own thread when it gives up, for instance because
// it cannot open its output; such a consumer still just stops.
struct consumer_error_watch {
    std::atomic<bool> failed{false};
};

// The watch must outlive the consumer.
void watch_consumer_errors(mlt_consumer consumer, consumer_error_watch &watch);

// How the wait prints what it sees.
struct wait_messages {
    std::FILE *stream;
    int stats_on;       // non-zero: "Current Position" lines
    bool progress_line; // a progress line rewritten in place, for a terminal
    bool frame_records; // "Current Frame" records, terminal or not
};

// Waits for a started consumer until the producer is done, the consumer stops,
// it reports a fatal error, or a stop signal comes. The wait ends with a lone
// line feed unless it was over at once. Returns the stop signal, 0 for none.
int wait_for_consumer(const wait_messages &messages, mlt_producer producer, mlt_consumer consumer,
                      const consumer_error_watch &errors);

// Where the consumer has got to: frames rendered out of the frames to render.
struct render_count {
    long long frame, frames;
};
render_count count_rendered(mlt_producer producer, mlt_consumer consumer);
