// SPDX-License-Identifier: MIT
// Building through a palette: every pixel's palette index is found by its
// colour, so that a sheet whose palette an editor rebuilt, or a truecolour
// one, still builds the bank the user drew.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_picture.h"

struct palette_mapping {
    sheet_canvas canvas; // the index of every pixel whose colour the palette holds
    // For each pixel of the canvas, set where the palette lacks its colour.
    // The marks are bits: a sheet of the largest size has 256 Mi pixels.
    std::vector<bool> missing = std::vector<bool>(sheet_canvas_size, false);
    // Set: the index is the lowest of two or more entries of the pixel's colour.
    std::vector<bool> shared = std::vector<bool>(sheet_canvas_size, false);
    sheet_palette palette; // the palette mapped to
    // An indexed picture whose colours are those of the palette at its
    // indices: every pixel kept its own index.
    bool indices_kept = false;
    // Set where a colour that the palette lacks was taken to its nearest entry.
    std::vector<bool> moved;
    // The pixels whose index the old bank settled, by the index they took.
    std::array<size_t, 256> settled{};
};

// Where the palette holds the pixel's colour at the pixel's own index, the
// index stays; otherwise the palette's lowest index of exactly that colour is
// taken. A truecolour pixel has no index of its own, and neither has, for a
// colour that stands at several entries, a pixel of a picture whose palette
// was reordered or rebuilt: one in which some index that the pixels use
// holds another colour than the palette has there, one that the palette
// holds elsewhere. Where the picture has
// opacities, a fully transparent pixel is index 0 and a partly transparent one
// a colour the palette lacks.
// With `nearest`, a colour that the palette lacks takes the entry nearest
// to it (by the distance of red, green and blue; the lowest of equals), but
// never entry 0, the games' transparent key, which only its own colour
// takes; a pixel less than half opaque is the background, index 0.
void map_to_palette(const sheet_colour_picture &picture, const sheet_palette &palette, palette_mapping &mapping,
                    bool nearest = false);

// Where a cut pixel took the lowest of several entries of its colour and the
// old bank has, at that pixel of the same image, another index of that colour,
// the bank's pixel gets the old index and the pixel is no longer shared: an
// edit of a few pixels then keeps every other index as it was. Returns how
// many pixels were settled so.
size_t settle_shared_by_old_bank(palette_mapping &mapping, const gob_bank &old_bank,
                                 const std::vector<sheet_placement> &cuts, gob_bank &bank);

// A line for each colour of which settle_shared_by_old_bank settled pixels:
// the old bank's index at a pixel is stale where the pixel was repainted in
// another entry of the same colour, and nothing in a picture of colours
// tells that apart.
std::vector<std::string> settled_colour_warnings(const palette_mapping &mapping, const std::string &palette_name);

// bad_input when pixels that a cut rectangle takes have colours that the
// palette lacks: the first such pixel, image by image and row by row, then,
// when there are more, on a second line how many and the first few. The
// images were cut at the given places, one per image in image order; pixels
// outside every cut rectangle do not matter. Otherwise `warnings` receives a
// line for each colour that stands at several entries and was mapped to the
// lowest, for want of an index of the pixel's own; with `refuse_shared` such
// pixels are bad_input instead, naming the first and counting them.
// The line that tells what map_to_palette's `nearest` did to the pixels
// that the cut rectangles take: how many moved, of how many colours, and the
// farthest move. Empty when none moved.
std::string nearest_mapping_note(const sheet_colour_picture &picture, const palette_mapping &mapping,
                                 const gob_bank &bank, const std::vector<sheet_placement> &cuts);

sheet_result check_cut_colours(const sheet_colour_picture &picture, const palette_mapping &mapping,
                               const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                               const std::string &palette_name, std::vector<std::string> &warnings,
                               bool refuse_shared = false);
