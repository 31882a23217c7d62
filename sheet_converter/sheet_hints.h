// SPDX-License-Identifier: MIT
// Guesses about what the user meant to build from, told beside a build's own
// messages: another picture of the sheet's base name, and a PNG palette that
// an editor rebuilt.
#pragma once

#include <string>
#include <vector>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_picture.h"

// The sheet picture of the other kind than `png`'s, when it is there: which
// option builds it.
void print_other_picture_hint(const std::string &base, bool png);

// A picture of the sheet's base name changed after the sheet picture that was
// read is likely the one that was edited: the sheet picture of the other kind,
// or what an editor saves in its own format (GIMP's Ctrl+S writes .xcf) or
// exported to another.
// `read` is the name of the sheet picture that was read.
void warn_of_newer_pictures(const std::string &base, const std::string &read, bool png,
                            std::vector<std::string> &warnings);

// A PNG sheet from before the unpack recorded its palette: the unpack writes
// 256 entries and no transparency, so fewer or a tRNS chunk mean that an
// editor or an optimiser rebuilt the palette, and the indices may not be the
// ones drawn.
void warn_of_rebuilt_png_palette(const sheet_colour_picture &picture, std::vector<std::string> &found);

// Empty, or why the sheet picture is the sheet that the description lays
// out, scaled: exactly k times its size both ways, in blocks of k x k pixels
// of one index, as an editor's resize without smoothing makes it. The bank
// cut from it would hold the top-left corners of the images.
std::string scaled_sheet_fault(const sheet_canvas &canvas, const gob_bank &bank);

// Empty, or a warning that every record's content sits one pixel off its
// rectangle, as after an editor shifted the sheet: the drawn pixels that no
// rectangle takes are all taken once the rectangles move by one pixel.
std::string shifted_sheet_warning(const sheet_canvas &canvas, const std::vector<bool> *missing, const gob_bank &bank,
                                  const std::vector<sheet_placement> &cuts);

// The same for a PCX sheet from before the unpack recorded its palette: an
// editor that rebuilds a palette sets as many entries as the picture has
// colours and leaves the rest black, the unpack writes all 256. At least
// half the palette black at its end, with no pixel of those indices, is
// told.
void warn_of_rebuilt_pcx_palette(const std::string &name, const sheet_canvas &canvas, std::vector<std::string> &found);
