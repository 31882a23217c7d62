// SPDX-License-Identifier: MIT
#include "make_linked_consumer.h"

#include "command_line.h"

mlt_consumer make_linked_consumer(mlt_profile profile, const char *text, mlt_producer producer)
{
    consumer_name name = split_consumer_text(text);
    mlt_consumer consumer = mlt_factory_consumer(profile, name.id ? name.id->c_str() : nullptr,
                                                 name.arg ? name.arg->c_str() : nullptr);
    if (consumer == nullptr)
        return nullptr;
    mlt_properties consumer_properties = MLT_CONSUMER_PROPERTIES(consumer);
    // MLT 7 consumers otherwise idle on the last frame when the project ends.
    // Set before the group is inherited, so a user's own value still wins.
    mlt_properties_set_int(consumer_properties, "terminate_on_pause", 1);
    mlt_properties_set_data(consumer_properties, "transport_producer", producer, 0, nullptr, nullptr);
    mlt_properties_set_data(MLT_PRODUCER_PROPERTIES(producer), "transport_consumer", consumer, 0, nullptr,
                            nullptr);
    return consumer;
}
