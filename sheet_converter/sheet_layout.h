// SPDX-License-Identifier: MIT
// Lays a bank out on the sheet in a grid of equal cells, each 2 pixels wider
// and taller than the largest image, filled row by row in image order. The
// sheet is 400 x 256, or as wide as one cell where that is wider and as tall
// as the rows of cells need where that is taller; a bank that fits on
// 400 x 256 therefore keeps that sheet. Where the rows would make it taller
// than a sheet may be, it is widened by whole cells instead, to the fewest
// columns whose rows fit.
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
    int32_t rows = 0;                        // rows of cells that the images fill
    int64_t width = 0;                       // the sheet's size
    int64_t height = 0;                      // 64 bits: a bank can ask for more than 32 bits hold
    int32_t widest_image = -1;               // the first image of the largest width, -1 when no image is wider than 0
    int32_t tallest_image = -1;              // likewise for the height
    std::vector<sheet_placement> placements; // one per image, in image order; none when the sheet is too large
};

sheet_layout lay_out_sheet(const gob_bank &bank);

// Empty when the sheet is no larger than a sheet may be, else as "the sheet
// would be W x H pixels, more than 16384 x 16384".
std::string sheet_layout_fault(const sheet_layout &layout);

// Why the cells are as large as they are and how many the sheet has.
std::string explain_sheet_layout(const sheet_layout &layout);

// "W x H", the size of the sheet.
std::string sheet_size_name(int64_t width, int64_t height);

// Gives the canvas the layout's size, cleared to 0, and copies each placed
// image onto it unchanged; nothing is transparent.
void draw_sheet_images(const gob_bank &bank, const sheet_layout &layout, sheet_canvas &canvas);
