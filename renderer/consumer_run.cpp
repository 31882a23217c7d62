// SPDX-License-Identifier: MIT
#include "consumer_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <pthread.h>
#include <time.h>

#include "encoder_calls.h"
#include "monotonic_clock.h"
#include "render_progress.h"
#include "start_hold.h"
#include "stop_signal.h"

static void on_fatal_error(mlt_properties, void *data, mlt_event_data)
{
    auto *watch = static_cast<consumer_watch *>(data);
    watch->failed = true;
    watch->events++;
}

static void on_stopped(mlt_properties, void *data, mlt_event_data)
{
    auto *watch = static_cast<consumer_watch *>(data);
    watch->stopped = true;
    watch->events++;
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
    watch->events++;
}

static void on_frame_render(mlt_properties, void *data, mlt_event_data event_data)
{
    auto *watch = static_cast<consumer_watch *>(data);
    note_furthest(watch->furthest, event_data);
    watch->events++;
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

bool put_out_every_frame(mlt_producer producer, const consumer_watch &watch)
{
    return watch.furthest_shown >= mlt_producer_get_out(producer);
}

render_count count_reached(mlt_producer producer, const consumer_watch &watch)
{
    return counted(producer, static_cast<long long>(watch.furthest) - mlt_producer_get_in(producer) + 1);
}

// Short enough that a render ends without noticeable delay, long enough
// that polling costs next to nothing beside the render itself.
static const long poll_interval_ns = 10 * 1000 * 1000;

static bool consumer_is_done(mlt_producer producer, mlt_consumer consumer, const consumer_watch &watch)
{
    // Some consumers keep running after a fatal error. A consumer whose
    // thread got ahead of its start is marked running for good, so its own
    // word that it stopped is what ends the wait then.
    return mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(producer), "done") != 0 ||
           mlt_consumer_is_stopped(consumer) != 0 || watch.stopped || watch.failed || encoder_thread_held();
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

// Since when a moving value last moved.
struct still_since {
    long long value;
    std::int64_t since_ms;
};

static void note_value(still_since &still, long long value, std::int64_t now_ms)
{
    if (value != still.value)
        still = {value, now_ms};
}

static void show_progress_lines(const wait_messages &messages, mlt_producer producer, mlt_consumer consumer,
                                const consumer_watch &watch, int32_t &last_reported, progress_display &progress)
{
    if (messages.stats_on != 0)
        report_position(messages.stream, static_cast<int32_t>(mlt_producer_position(producer)), last_reported);
    if (messages.frame_records)
        show_frame_record(messages.stream, progress, mlt_producer_position(producer),
                          mlt_producer_get_playtime(producer));
    if (messages.progress_line) {
        render_count count = count_rendered(producer, consumer, watch);
        show_progress(messages.stream, progress, count.frame, count.frames);
    }
}

wait_end wait_for_consumer(const wait_messages &messages, mlt_producer producer, mlt_consumer consumer,
                           const consumer_watch &watch, long long stall_limit_ms)
{
    wait_end end;
    if (consumer_is_done(producer, consumer, watch))
        return end;
    end.signal = stop_signal();
    if (end.signal != 0)
        return end;
    int32_t last_reported = 0;
    progress_display progress;
    const std::int64_t started_ms = monotonic_ms();
    still_since idle = {0, started_ms};
    still_since reports = {watch.events, started_ms};
    still_since position = {mlt_producer_position(producer), started_ms};
    for (;;) {
        if (consumer_is_done(producer, consumer, watch))
            break;
        end.signal = stop_signal();
        if (end.signal != 0)
            break;
        if (messages.keys != nullptr && read_stop_key(*messages.keys)) {
            end.signal = SIGINT;
            break;
        }
        const std::int64_t now_ms = monotonic_ms();
        // A pause is no stall.
        if (messages.keys != nullptr && messages.keys->paused)
            reports.since_ms = position.since_ms = now_ms;
        note_value(idle, idles_at_end(producer, consumer, watch) ? 1 : 0, now_ms);
        if (idle.value != 0 && now_ms - idle.since_ms >= idle_limit_ms)
            break;
        note_value(reports, watch.events, now_ms);
        note_value(position, mlt_producer_position(producer), now_ms);
        if (now_ms - std::max(reports.since_ms, position.since_ms) >= stall_limit_ms) {
            end.stalled = true;
            break;
        }
        show_progress_lines(messages, producer, consumer, watch, last_reported, progress);
        sleep_between_polls();
    }
    // The pause ends with the wait, so that the consumer can be stopped.
    if (messages.keys != nullptr)
        messages.keys->paused = false;
    clear_progress(messages.stream, progress);
    std::fputc('\n', messages.stream);
    return end;
}

namespace {

// Shared by the stop's thread and the wait for it, which may give up first.
struct stop_request {
    mlt_consumer consumer;
    std::atomic<bool> done{false};
};

void *stop_on_own_thread(void *data)
{
    auto *request = static_cast<std::shared_ptr<stop_request> *>(data);
    mlt_consumer_stop((*request)->consumer);
    (*request)->done = true;
    delete request;
    return nullptr;
}

} // namespace

bool stop_consumer_within(mlt_consumer consumer, long long limit_ms)
{
    auto request = std::make_shared<stop_request>();
    request->consumer = consumer;
    auto *shared = new std::shared_ptr<stop_request>(request);
    pthread_t stopper;
    if (pthread_create(&stopper, nullptr, stop_on_own_thread, shared) != 0) {
        delete shared;
        mlt_consumer_stop(consumer);
        return true;
    }
    const std::int64_t until_ms = monotonic_ms() + limit_ms;
    while (!request->done && monotonic_ms() < until_ms) {
        timespec pause = {0, poll_interval_ns};
        nanosleep(&pause, nullptr);
    }
    if (!request->done) {
        pthread_detach(stopper);
        return false;
    }
    pthread_join(stopper, nullptr);
    return true;
}
