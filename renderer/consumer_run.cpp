// SPDX-License-Identifier: MIT
#include "consumer_run.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include "render_progress.h"
#include "start_hold.h"
#include "stop_signals.h"

static void on_fatal_error(mlt_properties, void *data, mlt_event_data)
{
    static_cast<consumer_watch *>(data)->failed = true;
}

static void on_stopped(mlt_properties, void *data, mlt_event_data)
{
    static_cast<consumer_watch *>(data)->stopped = true;
}

static void note_furthest(std::atomic<int32_t> &furthest, mlt_event_data event_data)
{
    mlt_frame frame = mlt_event_data_to_frame(event_data);
    if (frame == nullptr)
        return;
    int32_t position = mlt_frame_get_position(frame);
    int32_t seen = furthest;
    while (position > seen && !furthest.compare_exchange_weak(seen, position)) {
    }
}

// Not every consumer reports both: the multi consumer shows no frame itself,
// and without real_time a consumer takes its frames without the report.
static void on_frame_show(mlt_properties, void *data, mlt_event_data event_data)
{
    auto *watch = static_cast<consumer_watch *>(data);
    note_furthest(watch->furthest, event_data);
    note_furthest(watch->furthest_shown, event_data);
}

static void on_frame_render(mlt_properties, void *data, mlt_event_data event_data)
{
    note_furthest(static_cast<consumer_watch *>(data)->furthest, event_data);
}

static timespec monotonic_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

static long long milliseconds_since(const timespec &from)
{
    timespec now = monotonic_now();
    return (now.tv_sec - from.tv_sec) * 1000LL + (now.tv_nsec - from.tv_nsec) / 1000000;
}

void watch_consumer(mlt_consumer consumer, consumer_watch &watch)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    mlt_events_listen(properties, &watch, "consumer-fatal-error", on_fatal_error);
    mlt_events_listen(properties, &watch, "consumer-stopped", on_stopped);
    mlt_events_listen(properties, &watch, "consumer-frame-show", on_frame_show);
    mlt_events_listen(properties, &watch, "consumer-frame-render", on_frame_render);
}

int start_consumer(mlt_consumer consumer, consumer_watch &watch)
{
    watch.failed = false;
    watch.stopped = false;
    watch.furthest = -1;
    watch.furthest_shown = -1;
    hold_new_threads();
    int result = mlt_consumer_start(consumer);
    release_new_threads();
    watch.stopped_at_start = mlt_consumer_is_stopped(consumer) != 0;
    return result;
}

bool stopped_early(const consumer_watch &watch, mlt_producer producer)
{
    return !watch.failed && !watch.stopped_at_start &&
           mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(producer), "done") == 0 &&
           watch.furthest < mlt_producer_get_out(producer);
}

void rewind_project(mlt_producer producer)
{
    mlt_producer_seek(producer, 0);
}

static render_count counted(mlt_producer producer, long long frame)
{
    long long frames = mlt_producer_get_playtime(producer);
    if (frame < 0)
        frame = 0;
    if (frame > frames)
        frame = frames;
    return {frame, frames};
}

render_count count_rendered(mlt_producer producer, mlt_consumer consumer, const consumer_watch &watch)
{
    // The consumer's position is that of the last frame it put out.
    if (watch.furthest_shown < 0)
        return counted(producer, 0);
    return counted(producer,
                   static_cast<long long>(mlt_consumer_position(consumer)) - mlt_producer_get_in(producer) + 1);
}

render_count count_reached(mlt_producer producer, const consumer_watch &watch)
{
    return counted(producer, static_cast<long long>(watch.furthest) - mlt_producer_get_in(producer) + 1);
}

// Short enough that a render ends without noticeable delay, long enough
// that polling costs next to nothing beside the render itself.
static const long poll_interval_ns = 10 * 1000 * 1000;

static bool wait_is_over(mlt_producer producer, mlt_consumer consumer, const consumer_watch &watch)
{
    // Some consumers keep running after a fatal error. A consumer whose
    // thread got ahead of its start is marked running for good, so its own
    // word that it stopped is what ends the wait then.
    return mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(producer), "done") != 0 ||
           mlt_consumer_is_stopped(consumer) != 0 || watch.stopped || watch.failed || stop_signal() != 0;
}

// The sdl consumers, for one, wait on the last frame whatever they are asked;
// a consumer that ends there by itself does so well within this.
static const long long idle_limit_ms = 500;

static bool idles_at_end(mlt_producer producer, mlt_consumer consumer, const consumer_watch &watch)
{
    return mlt_properties_get_int(MLT_CONSUMER_PROPERTIES(consumer), "terminate_on_pause") != 0 &&
           mlt_producer_get_speed(producer) == 0 && watch.furthest_shown >= mlt_producer_get_out(producer);
}

static void sleep_between_polls()
{
    timespec left = {0, poll_interval_ns};
    while (nanosleep(&left, &left) != 0 && errno == EINTR && stop_signal() == 0) {
    }
}

int wait_for_consumer(const wait_messages &messages, mlt_producer producer, mlt_consumer consumer,
                      const consumer_watch &watch)
{
    if (wait_is_over(producer, consumer, watch))
        return stop_signal();
    int32_t last_reported = 0;
    progress_display progress;
    bool idle = false;
    timespec idle_since{};
    bool stop_key = false;
    for (;;) {
        if (wait_is_over(producer, consumer, watch))
            break;
        if (messages.keys != nullptr && read_stop_key(*messages.keys)) {
            stop_key = true;
            break;
        }
        if (!idles_at_end(producer, consumer, watch)) {
            idle = false;
        } else if (!idle) {
            idle = true;
            idle_since = monotonic_now();
        } else if (milliseconds_since(idle_since) >= idle_limit_ms) {
            break;
        }
        if (messages.stats_on != 0)
            report_position(messages.stream, static_cast<int32_t>(mlt_producer_position(producer)), last_reported);
        if (messages.frame_records)
            show_frame_record(messages.stream, progress, mlt_producer_position(producer),
                              mlt_producer_get_playtime(producer));
        if (messages.progress_line) {
            render_count count = count_rendered(producer, consumer, watch);
            show_progress(messages.stream, progress, count.frame, count.frames);
        }
        sleep_between_polls();
    }
    if (messages.keys != nullptr)
        messages.keys->paused = false;
    clear_progress(messages.stream, progress);
    std::fputc('\n', messages.stream);
    return stop_key ? SIGINT : stop_signal();
}
