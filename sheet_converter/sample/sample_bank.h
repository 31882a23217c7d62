// SPDX-License-Identifier: MIT
// A small sprite bank of the project's own drawing, for the tests and the demo.
#pragma once

#include "gob_bank.h"
#include "sheet_picture.h"

// Shapes, gradients, an empty image and hotspots on both sides of the origin;
// pixel values cover the whole range, run markers included.
gob_bank draw_sample_bank();

// A palette whose 256 entries are all different, so that a colour names its index.
sheet_palette sample_palette();
