// SPDX-License-Identifier: MIT
// Small builders shared by the converter's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "run_program.h"
#include "sheet_picture.h"
#include "sheet_status.h"

using file_map = std::map<std::string, std::string>;

// Runs a program in a fresh directory holding the given files and symbolic
// links (name -> target).
program_result run_in(const std::string &program, const std::vector<std::string> &args, const file_map &files,
                      int timeout_seconds = 120, const file_map &links = {});

struct test_image {
    int32_t width;
    int32_t height;
    int32_t hotspot_x;
    int32_t hotspot_y;
    std::vector<uint8_t> pixels; // empty: filled with a pattern of the image's own
};

gob_bank make_bank(const std::vector<test_image> &images);

// The bytes that write_gob produces for the bank.
std::string gob_file_bytes(const gob_bank &bank);

// read_gob over the given file bytes.
sheet_result read_gob_bytes(const std::string &bytes, gob_bank &bank, uint64_t pixel_limit = gob_any_size);

// Opens the file at `path` for writing, has `write` fill it and closes it:
// the first failure.
sheet_result write_to_file(const std::string &path, const std::function<sheet_result(FILE *)> &write);

// The bytes that write_sheet_picture produces.
std::string picture_file_bytes(const sheet_canvas &canvas, const sheet_palette *palette = nullptr);

// A 128-byte sheet picture header followed by the given encoded pixels.
std::string picture_with_pixels(const std::string &encoded);

std::string bytes_of(const std::vector<int> &values);

// A palette of 256 different colours.
sheet_palette test_colours();

// The lines that record the palette at the end of a description an unpack
// writes: "palette_N: 0xRRGGBB", one an entry.
std::string palette_record_lines(const sheet_palette &palette);

// The description without the lines of its palette record, as descriptions
// from before the palette was recorded are.
std::string without_palette_record(const std::string &description);

void expect_same_bank(const gob_bank &expected, const gob_bank &actual);

// A PCX picture of any kind, 400 x 256 unless given another size, for the
// readers that take what image editors write.
struct test_pcx {
    int width = 400;
    int height = 256;
    int bits_per_pixel = 8;
    int planes = 1;
    int bytes_per_line = 400;
    int encoding = 1;              // 1: each line run-length encoded on its own
    std::string ega_palette;       // the header's 16 colours, up to 48 bytes
    std::vector<std::string> rows; // `height` lines of planes x bytes_per_line bytes
    std::string end_palette;       // when not empty: the marker 12 and these 768 bytes
};

std::string pcx_file_bytes(const test_pcx &picture);

// The canvas in the palette's colours as a truecolour picture of 3 or 4 planes.
test_pcx truecolour_picture(const sheet_canvas &canvas, const sheet_palette &palette, int planes);

// A picture of 1 bit in 1 to 4 planes, or 4 bits in 1 plane, of the canvas's
// indices, which must be below 2 to the power of bits x planes.
test_pcx few_colour_picture(const sheet_canvas &canvas, int bits_per_pixel, int planes, const std::string &ega);
