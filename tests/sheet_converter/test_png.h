// SPDX-License-Identifier: MIT
// PNG pictures of every kind that editors write, made with libpng for the
// tests of the PNG sheet reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet_picture.h"

// libpng's colour types.
constexpr int png_grey = 0;
constexpr int png_rgb = 2;
constexpr int png_indexed = 3;
constexpr int png_grey_alpha = 4;
constexpr int png_rgba = 6;

struct test_png {
    int width = 400;
    int height = 256;
    int bit_depth = 8;
    int colour_type = png_indexed;
    bool interlaced = false;
    std::vector<uint16_t> samples; // width x height x channels, row by row, each below 2 to the bit depth
    std::string plte;              // red, green, blue an entry
    std::vector<uint16_t> trns;    // an indexed picture's alpha an entry, or the one transparent grey or RGB
};

int png_channels(int colour_type);

std::string png_file_bytes(const test_png &picture);

// An indexed 8-bit picture of the canvas with the palette's 256 entries.
test_png indexed_png(const sheet_canvas &canvas, const sheet_palette &palette);

// The canvas in the palette's colours, as RGB or RGBA (opaque) of 8 or 16 bits.
test_png colour_png(const sheet_canvas &canvas, const sheet_palette &palette, int colour_type, int bit_depth);

// The chunks of a PNG file in order: type, then data.
std::vector<std::pair<std::string, std::string>> png_chunks(const std::string &file);
