// SPDX-License-Identifier: MIT
#pragma once

#include <framework/mlt.h>

// Makes the consumer named by "id[:arg]" (MLT's default consumer when text is
// null) and links it and the producer to each other without either owning the
// other. Returns null when MLT cannot make it.
mlt_consumer make_linked_consumer(mlt_profile profile, const char *text, mlt_producer producer);
