// SPDX-License-Identifier: MIT
#include "consumer_range.h"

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
}
