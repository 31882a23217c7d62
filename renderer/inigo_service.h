// SPDX-License-Identifier: MIT
#pragma once

#include <framework/mlt.h>

// MLT 7 calls the producer for MLT command lines "melt"; this makes it
// available under its old name "inigo" as well.
void register_inigo_service(mlt_repository repository);
