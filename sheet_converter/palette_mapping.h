// SPDX-License-Identifier: MIT
// Building through a palette: every pixel's palette index is found by its
// colour, so that a sheet whose palette an editor rebuilt, or a truecolour
// one, still builds the bank the user drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_picture.h"

struct palette_mapping {
    sheet_canvas canvas; // the index of every pixel whose colour the palette holds
    std::vector<uint8_t> missing = std::vector<uint8_t>(sheet_canvas_size, 0); // 1: the palette lacks it
};

// Where the palette holds the pixel's colour at the pixel's own index, the
// index stays; otherwise the palette's lowest index of exactly that colour is
// taken. A truecolour pixel has no index of its own. Where the picture has
// opacities, a fully transparent pixel is index 0 and a partly transparent one
// a colour the palette lacks.
void map_to_palette(const sheet_colour_picture &picture, const sheet_palette &palette, palette_mapping &mapping);

// bad_input naming the first pixel, image by image and row by row, that a cut
// rectangle takes and whose colour the palette lacks; the images were cut at
// the given places, one per image in image order. Pixels outside every cut
// rectangle do not matter.
sheet_result check_cut_colours(const sheet_colour_picture &picture, const palette_mapping &mapping,
                               const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                               const std::string &palette_name);
