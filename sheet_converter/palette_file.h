// SPDX-License-Identifier: MIT
// Palette files: the kinds of file that a sheet's palette is taken from.
#pragma once

#include <string>
#include <vector>

#include "sheet_picture.h"
#include "sheet_status.h"

// The kinds, in the order they are recognised:
//   - a PNG picture, by its signature: its PLTE chunk, or without one, its
//     distinct colours in pixel order, row by row (at most 256; opacity is
//     not looked at);
//   - a JASC-PAL or GIMP text palette, by its first bytes;
//   - any file whose byte 769 from the end is 12: the last 768 bytes, as at
//     the end of an 8-bit PCX picture;
//   - a file of exactly 768 bytes: 256 entries of red, green, blue;
//   - a file of exactly 772 bytes: those and a trailer whose first two bytes
//     count the entries that are used, big-endian, from 1 to 256 (the last
//     two, a transparent index, are not looked at).
// Entries that a file does not give are black. A file of none of these kinds,
// or one that is damaged, is bad_input. When `warnings` is given it receives
// what was read as written but may not be what was meant: an indexed PNG
// whose pixels show its palette's colours in another order than its PLTE.
sheet_result load_sheet_palette(const std::string &path, sheet_palette &palette,
                                std::vector<std::string> *warnings = nullptr);

// Longest line, without its line end, that a text palette may have.
constexpr size_t palette_line_max = 1024;
