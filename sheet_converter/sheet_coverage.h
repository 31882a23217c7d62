// SPDX-License-Identifier: MIT
// What the description's rectangles leave out of the sheet picture or take
// twice: an unpack clears the sheet to index 0 and gives every image a
// rectangle of its own, so a drawn pixel that no rectangle takes is a sprite
// moved or added without its record, and two rectangles that share pixels
// are a record mistyped or copied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_picture.h"

// The pixels not of index 0 that no image's rectangle takes: how many and
// the first, row by row, as one line; empty when there are none. `missing`,
// when given, marks the pixels of a colour that the palette lacks,
// which count as drawn whatever their index. The images were cut at `cuts`,
// one per image in image order.
std::string find_stray_pixels(const sheet_canvas &canvas, const std::vector<bool> *missing, const gob_bank &bank,
                              const std::vector<sheet_placement> &cuts);

// One line for each two images whose rectangles share pixels, as found from
// the top of the sheet down, with the place and size of what they share;
// after `shown` of them only counted, in `more`.
std::vector<std::string> find_overlapping_images(const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                                                 size_t shown, uint64_t &more);
