// SPDX-License-Identifier: MIT
#pragma once

#include <framework/mlt.h>

// Limits the producer to the "in" and "out" positions that the consumer was
// given, as MLT's own command-line tool does; a position of 0 or less, or an
// unset one, leaves that end as it is.
void apply_consumer_range(mlt_consumer consumer, mlt_producer producer);
