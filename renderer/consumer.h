// SPDX-License-Identifier: MIT
// The run's MLT consumer: making it, linking it with the producer, its
// settings and range, starting it, and waiting while it renders.
#pragma once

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

// The files a consumer writes, by the names it was given: its "resource" or
// "target", and those of the multi consumer's own consumers, given as
// "0=avformat:out.mkv" or "0.target=out.mkv". Empty names are left out.
std::vector<std::string> consumer_output_files(mlt_consumer consumer);

// Hands every "-consumer" setting to the producer's group and the whole group
// to the consumer. Without a group there is nowhere to put them; they are
// skipped.
void pass_consumer_settings(mlt_consumer consumer, mlt_producer producer,
                            const std::vector<consumer_request> &requests);

// Limits the producer to the "in" and "out" positions that the consumer was
// given, as MLT's own command-line tool does, and puts it at its new start; a
// position of 0 or less, or an unset one, leaves that end as it is.
void apply_consumer_range(mlt_consumer consumer, mlt_producer producer);

// From now on every consumer that MLT makes, those that a consumer makes
// itself included, prefills one frame unless it says how many (see
// consumer.cpp).
void prefill_made_consumers();

// Keeps the consumer's "prefill", and those it hands to the consumers it
// makes, between 1 and the frames the producer plays.
void keep_prefill_within(mlt_consumer consumer, mlt_producer producer);
