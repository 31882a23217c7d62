// SPDX-License-Identifier: MIT
// The sheet picture as a PNG file, through libpng: written as an 8-bit
// indexed picture with all 256 palette entries, read in any of the kinds that
// image editors write.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sheet_picture.h"
#include "sheet_status.h"

// Writes the canvas as an 8-bit indexed PNG of its size whose palette holds all
// 256 entries (the grey ramp when there is none), without transparency.
// The caller closes the stream.
sheet_result write_png_sheet(FILE *stream, const sheet_canvas &canvas, const sheet_palette *palette);

// Writes an RGB picture, `rgb` holding red, green and blue for each of its
// width x height pixels, row by row. The caller closes the stream.
sheet_result write_png_rgb(FILE *stream, int32_t width, int32_t height, const std::vector<uint8_t> &rgb);

// What a PNG sheet is needed for: its palette indices as they are, which only
// an indexed picture has, or the colour of every pixel.
enum class png_sheet_use { indices, colours };

// Reads a PNG of any size a sheet may have. An indexed one (1, 2, 4 or 8 bits) gives its indices,
// its palette (entries it lacks are black) and each pixel's colour; a
// greyscale, RGB or RGBA one (any depth, 16 bits scaled to 8) only colours,
// and is bad_input, with a hint, when its indices are asked for. Where the
// picture holds any transparency, `alpha` gets each pixel's opacity. A
// picture larger than a sheet may be, or one that libpng finds damaged, is
// bad_input.
sheet_result read_png_sheet(const std::string &path, png_sheet_use use, sheet_colour_picture &picture);

// Whether the file is an indexed PNG of 256 entries, without transparency,
// whose palette is `palette`: mapping its colours to that palette keeps
// every index, so its indices can be read as they are.
bool png_palette_is(const std::string &path, const sheet_palette &palette);

// Whether the file begins as a PNG does. When it does, `result` tells whether
// its palette was read into `palette`, entries it lacks black: its PLTE, or in
// a picture without one its distinct colours in pixel order, row by row, of
// which there may be at most 256; when it does not, `result` is ok, or the
// failure to open or read the file. An indexed picture whose pixels show
// every colour of its PLTE, but in another order, gives `warnings` a line.
bool read_png_palette(const std::string &path, sheet_palette &palette, sheet_result &result,
                      std::vector<std::string> *warnings = nullptr);

// The most pixels that a palette picture may have.
constexpr uint64_t png_palette_pixel_limit = uint64_t{1} << 24;
