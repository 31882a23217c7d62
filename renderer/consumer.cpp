// SPDX-License-Identifier: MIT
#include "consumer.h"

#include <cerrno>
#include <ctime>

#include "render_progress.h"
#include "stop_signals.h"

// Makes the MLT consumer that the requests ask for, ties it to the producer and waits for the
// render to end. pass_consumer_settings has to come before apply_consumer_range, which reads the
// "in" and "out" that the settings may have put on the consumer. wait_for_consumer then polls the
// producer, the consumer, the flag that on_fatal_error sets and the stop signal.
void link_consumer(mlt_consumer consumer, mlt_producer producer)
{
    // The null destructors leave ownership alone: closing either object does not free the other,
    // so a link has to be cleared or replaced before its target goes away.
    mlt_properties_set_data(MLT_CONSUMER_PROPERTIES(consumer), "transport_producer", producer, 0, nullptr, nullptr);
    mlt_properties_set_data(MLT_PRODUCER_PROPERTIES(producer), "transport_consumer", consumer, 0, nullptr, nullptr);
}

mlt_consumer make_linked_consumer(mlt_profile profile, const char *text, mlt_producer producer)
{
    // Kept in a local because the factory is given pointers into its strings. The text
    // "avformat:a:b.mp4" gives the id "avformat" and the argument "a:b.mp4".
    consumer_name name = split_consumer_text(text);
    mlt_consumer consumer =
        mlt_factory_consumer(profile, name.id ? name.id->c_str() : nullptr, name.arg ? name.arg->c_str() : nullptr);
    if (consumer == nullptr)
        return nullptr;
    // MLT 7 consumers otherwise idle on the last frame when the project ends.
    // Set before the group is inherited, so a user's own value still wins.
    mlt_properties_set_int(MLT_CONSUMER_PROPERTIES(consumer), "terminate_on_pause", 1);
    link_consumer(consumer, producer);
    return consumer;
}

// The last request decides: each one replaces the consumer before it, so the result is null when
// the last cannot be made, even if an earlier one could, and also when there are no requests.
consumer_handle make_requested_consumer(mlt_profile profile, const std::vector<consumer_request> &requests,
                                        mlt_producer producer)
{
    consumer_handle consumer;
    for (const consumer_request &request : requests) {
        mlt_consumer made = make_linked_consumer(profile, request.text, producer);
        // A replaced consumer is never used; the producer must not keep a link to it.
        bool replacing = consumer != nullptr;
        consumer.reset(made);
        // A failed make returns before link_consumer, so the producer would still point at the
        // consumer that reset has just let go. A successful one has already overwritten that link.
        if (made == nullptr && replacing)
            mlt_properties_set_data(MLT_PRODUCER_PROPERTIES(producer), "transport_consumer", nullptr, 0, nullptr,
                                    nullptr);
    }
    return consumer;
}

// The pointer is the argument itself, not a copy. Null means either no request or a last
// "-consumer" without text.
const char *last_consumer_text(const std::vector<consumer_request> &requests)
{
    return requests.empty() ? nullptr : requests.back().text;
}

std::string consumer_service(mlt_consumer consumer)
{
    const char *name = mlt_properties_get(MLT_CONSUMER_PROPERTIES(consumer), "mlt_service");
    return name != nullptr ? name : "";
}

void pass_consumer_settings(mlt_consumer consumer, mlt_producer producer, const std::vector<consumer_request> &requests)
{
    auto group =
        static_cast<mlt_properties>(mlt_properties_get_data(MLT_PRODUCER_PROPERTIES(producer), "group", nullptr));
    if (group == nullptr)
        return;
    // Settings of every request go into the one group, those of replaced consumers included. With
    // "a=1" on the first and "a=2" on the second, the group ends up with 2.
    for (const consumer_request &request : requests)
        for (const char *setting : request.settings)
            mlt_properties_parse(group, setting);
    mlt_properties_inherit(MLT_CONSUMER_PROPERTIES(consumer), group);
}

void apply_consumer_range(mlt_consumer consumer, mlt_producer producer)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    mlt_position in = mlt_properties_get_position(properties, "in");
    mlt_position out = mlt_properties_get_position(properties, "out");
    // An end that is 0 or less counts as not given. With only "out" set to 50 and a producer that
    // starts at 10, the range becomes 10 to 50.
    if (in <= 0 && out <= 0)
        return;
    // MLT clamps both ends to the producer and swaps them when out is before in.
    mlt_producer_set_in_and_out(producer, in > 0 ? in : mlt_producer_get_in(producer),
                                out > 0 ? out : mlt_producer_get_out(producer));
}

static void on_fatal_error(mlt_properties, void *data, mlt_event_data)
{
    static_cast<consumer_error_watch *>(data)->failed = true;
}

// The address of watch is handed to the event, so it must outlive any chance of the consumer
// firing it.
void watch_consumer_errors(mlt_consumer consumer, consumer_error_watch &watch)
{
    mlt_events_listen(MLT_CONSUMER_PROPERTIES(consumer), &watch, "consumer-fatal-error", on_fatal_error);
}

render_count count_rendered(mlt_producer producer, mlt_consumer consumer)
{
    long long frames = mlt_producer_get_playtime(producer);
    // Counted from the producer's in point: with in at 100 and a playtime of 50, position 130
    // gives frame 30. Position 0 would give -100 and is raised to 0, and position 160 is cut from
    // 60 to 50.
    long long frame = static_cast<long long>(mlt_consumer_position(consumer)) - mlt_producer_get_in(producer);
    if (frame < 0)
        frame = 0;
    if (frame > frames)
        frame = frames;
    return {frame, frames};
}

// Short enough that a render ends without noticeable delay, long enough
// that polling costs next to nothing beside the render itself.
static const long poll_interval_ns = 10 * 1000 * 1000;

static bool wait_is_over(mlt_producer producer, mlt_consumer consumer, const consumer_error_watch &errors)
{
    // Some consumers keep running after a fatal error.
    return mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(producer), "done") != 0 ||
           mlt_consumer_is_stopped(consumer) != 0 || errors.failed || stop_signal() != 0;
}

static void sleep_between_polls()
{
    // The remaining time is written back into left, so a sleep broken by some other signal goes on
    // where it stopped, while a stop signal ends it at once.
    timespec left = {0, poll_interval_ns};
    while (nanosleep(&left, &left) != 0 && errno == EINTR && stop_signal() == 0) {
    }
}

// Returns the stop signal, or 0 if there was none. A fatal error also gives 0, so the caller has
// to look at errors.failed to tell it from a normal end.
int wait_for_consumer(const wait_messages &messages, mlt_producer producer, mlt_consumer consumer,
                      const consumer_error_watch &errors)
{
    // A render that is already over prints nothing, not even the closing newline.
    if (wait_is_over(producer, consumer, errors))
        return stop_signal();
    int32_t last_reported = 0;
    progress_display progress;
    for (;;) {
        if (wait_is_over(producer, consumer, errors))
            break;
        if (messages.stats_on != 0)
            report_position(messages.stream, static_cast<int32_t>(mlt_producer_position(producer)), last_reported);
        if (messages.frame_records)
            show_frame_record(messages.stream, progress, mlt_producer_position(producer),
                              mlt_producer_get_playtime(producer));
        if (messages.progress_line) {
            render_count count = count_rendered(producer, consumer);
            show_progress(messages.stream, progress, count.frame, count.frames);
        }
        sleep_between_polls();
    }
    clear_progress(messages.stream, progress);
    std::fputc('\n', messages.stream);
    return stop_signal();
}
