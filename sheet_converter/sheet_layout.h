// SPDX-License-Identifier: MIT
// Lays a bank out on the sheet in a grid of equal cells, each 2 pixels wider
// and taller than the largest image, filled row by row in image order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_picture.h"

struct sheet_layout {
    int32_t cell_width = 0;
    int32_t cell_height = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t widest_image = -1;               // the first image of the largest width, -1 when no image is wider than 0
    int32_t tallest_image = -1;              // likewise for the height
    std::vector<sheet_placement> placements; // one per image that fits, in image order
};

sheet_layout lay_out_sheet(const gob_bank &bank);

// How many of the bank's images the layout leaves off the sheet, as "K of N
// images do not fit on the 400 x 256 sheet", or empty when all have a place.
std::string count_images_left_off(const gob_bank &bank, const sheet_layout &layout);

// Why the cells are as large as they are and how many fit, for a bank that
// does not fit on the sheet.
std::string explain_sheet_layout(const sheet_layout &layout);

// Copies each placed image onto the canvas unchanged; nothing is transparent.
void draw_sheet_images(const gob_bank &bank, const std::vector<sheet_placement> &placements, sheet_canvas &canvas);
