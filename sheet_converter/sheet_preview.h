// SPDX-License-Identifier: MIT
// A picture of the sheet for the eye: the sheet in its colours, enlarged,
// with each record's rectangle outlined, its image number at its top-left
// corner and its hotspot marked, so that a modder sees which sprite is which.
#pragma once

#include <cstdint>
#include <vector>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_picture.h"

struct sheet_preview {
    int32_t scale = 1; // preview pixels to a sheet pixel
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // red, green, blue a pixel, row by row
};

// The sheet is enlarged 3 times where the preview stays within 2048 pixels
// a side, twice where it stays within 4096, else not at all. Rectangles are magenta, numbers white on black, hotspots a
// yellow cross; the images were cut at `cuts`, one per image in image order.
sheet_preview draw_sheet_preview(const sheet_colour_picture &picture, const gob_bank &bank,
                                 const std::vector<sheet_placement> &cuts);
