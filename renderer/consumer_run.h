// SPDX-License-Identifier: MIT
// A consumer's run: starting it, watching what it reports from its own
// thread, waiting while it renders, and telling how far it got.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <framework/mlt.h>

// What a consumer reports from its own threads, and what its start saw.
struct consumer_watch {
    std::atomic<bool> failed{false};         // it gave up, e.g. it cannot open its output; it still just stops
    std::atomic<bool> stopped{false};        // its work has ended, however it ended
    std::atomic<int32_t> furthest{-1};       // the furthest position of a frame it has taken or put out
    std::atomic<int32_t> furthest_shown{-1}; // the furthest position of a frame it has put out
    std::atomic<long long> events{0};        // every report so far, of any kind
    bool stopped_at_start = false;           // it was stopped when its start returned
};

// Listens to the consumer's reports; the watch must outlive the consumer.
void watch_consumer(mlt_consumer consumer, consumer_watch &watch);

// Starts the consumer afresh, its threads held until the start has returned,
// and returns MLT's result.
int start_consumer(mlt_consumer consumer, consumer_watch &watch);

// How the wait prints what it sees.
struct wait_messages {
    std::FILE *stream;
    int stats_on;       // non-zero: "Current Position" lines
    bool progress_line; // a progress line rewritten in place, for a terminal
    bool frame_records; // "Current Frame" records, terminal or not
};

// How a wait ended, when the consumer did not end it itself.
struct wait_end {
    int signal = 0;       // the stop signal that ended it
    bool stalled = false; // MLT made no progress for the stall limit
};

// Waits for a started consumer until the producer is done, the consumer stops
// or reports that it has stopped, it reports a fatal error, a stop signal
// comes, it idles on the project's last frame although it was asked to end
// there, or for stall_limit_ms nothing moves: no report from the consumer and
// no new play position. The wait ends with a lone line feed unless it was
// over at once.
wait_end wait_for_consumer(const wait_messages &messages, mlt_producer producer, mlt_consumer consumer,
                           const consumer_watch &watch, long long stall_limit_ms);

// Stops the consumer, waiting for MLT's stop limit_ms at most: a consumer
// whose threads wait for each other never returns from it. Returns whether
// it stopped; if not, MLT's objects can no longer be closed, and the process
// must end without closing them.
bool stop_consumer_within(mlt_consumer consumer, long long limit_ms);

// Whether a consumer that has stopped without an error stopped before the
// project's end. One that was done when its start returned did all its work
// there (the xml consumer does).
bool stopped_early(const consumer_watch &watch, mlt_producer producer);

// Puts the producer back at its start for the consumer to start again.
void rewind_project(mlt_producer producer);

// Where the consumer has got to: frames put out, of the frames to render.
struct render_count {
    long long frame, frames;
};
render_count count_rendered(mlt_producer producer, mlt_consumer consumer, const consumer_watch &watch);

// Whether the consumer has put out the project's last frame.
bool put_out_every_frame(mlt_producer producer, const consumer_watch &watch);

// Frames the consumer has taken, of the frames to render.
render_count count_reached(mlt_producer producer, const consumer_watch &watch);
