// SPDX-License-Identifier: MIT
#include "consumer.h"

#include <cctype>
#include <cstring>

#include "mlt_project.h"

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
    if (in <= 0 && out <= 0)
        return;
    // MLT clamps both ends to the producer and swaps them when out is before in.
    mlt_producer_set_in_and_out(producer, in > 0 ? in : mlt_producer_get_in(producer),
                                out > 0 ? out : mlt_producer_get_out(producer));
    // The producer stays where it was otherwise, and the consumer's first
    // frame would be the old start's.
    mlt_producer_seek(producer, 0);
}

static void add_output(std::vector<std::string> &files, const char *name)
{
    if (name != nullptr && *name != '\0')
        files.emplace_back(name);
}

// Whether a property name is a number, as the multi consumer numbers its own.
static bool is_index(const char *name)
{
    if (name == nullptr || *name == '\0')
        return false;
    for (const char *c = name; *c != '\0'; c++)
        if (std::isdigit(static_cast<unsigned char>(*c)) == 0)
            return false;
    return true;
}

std::vector<std::string> consumer_output_files(mlt_consumer consumer)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    std::vector<std::string> files;
    add_output(files, mlt_properties_get(properties, "resource"));
    add_output(files, mlt_properties_get(properties, "target"));
    if (consumer_service(consumer) != "multi")
        return files;
    const int count = mlt_properties_count(properties);
    for (int i = 0; i < count; i++) {
        const char *name = mlt_properties_get_name(properties, i);
        const char *value = mlt_properties_get_value(properties, i);
        if (!is_index(name) || value == nullptr)
            continue;
        if (const char *colon = std::strchr(value, ':'))
            add_output(files, colon + 1);
        for (const char *key : {".target", ".resource"})
            add_output(files, mlt_properties_get(properties, (std::string(name) + key).c_str()));
    }
    return files;
}

// A consumer's first frame request starts its read-ahead thread and only then
// reads the playing speed, which that thread sets from each frame it takes.
// Read after the thread's first frame, the speed says "playing", and MLT
// waits for a full buffer ("buffer" frames, or "prefill" when smaller) before
// the first frame goes out. A project shorter than that never fills it: at
// its last frame the producer pauses, and a paused read-ahead thread queues
// no more than one frame. Both threads then wait for each other for ever.
// Read before, the speed is 0 and MLT waits for one frame. This defends
// against that flaw of MLT: a "prefill" of 1, which MLT's own avformat
// consumer sets, makes both outcomes wait for one frame, and a prefill of the
// user's own never asks for more frames than the project has. Which frames go
// out does not change, only when the first does.
static void keep_prefill(mlt_properties properties, const char *name, int frames)
{
    const int prefill = mlt_properties_get_int(properties, name);
    if (prefill < 1)
        mlt_properties_set_int(properties, name, 1);
    else if (prefill > frames)
        mlt_properties_set_int(properties, name, frames);
}

static void on_consumer_made(mlt_properties, void *, mlt_event_data event_data)
{
    const mlt_factory_event_data *event = factory_event_data(event_data);
    auto made = static_cast<mlt_consumer>(event != nullptr ? made_service(*event) : nullptr);
    if (made != nullptr && mlt_properties_get_int(MLT_CONSUMER_PROPERTIES(made), "prefill") < 1)
        mlt_properties_set_int(MLT_CONSUMER_PROPERTIES(made), "prefill", 1);
}

void prefill_made_consumers()
{
    mlt_events_listen(mlt_factory_event_object(), nullptr, "consumer-create-done", on_consumer_made);
}

void keep_prefill_within(mlt_consumer consumer, mlt_producer producer)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    const int frames = mlt_producer_get_playtime(producer);
    keep_prefill(properties, "prefill", frames);
    // A setting "N.prefill" of the multi consumer goes to the consumer N that
    // it makes.
    for (int i = 0; i < mlt_properties_count(properties); i++) {
        const char *name = mlt_properties_get_name(properties, i);
        const char *dot = name != nullptr ? std::strchr(name, '.') : nullptr;
        if (dot != nullptr && std::strcmp(dot, ".prefill") == 0 && is_index(std::string(name, dot).c_str()))
            keep_prefill(properties, name, frames);
    }
}
