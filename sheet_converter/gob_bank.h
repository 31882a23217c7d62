// SPDX-License-Identifier: MIT
// The GOB sprite bank: a numbered set of images, each a rectangle of 8-bit
// palette indices with a hotspot.
//
// File layout, all integers little-endian:
//   0       2            image count, signed 16-bit
//   2       4 x count    absolute offset of each image's record
//   record  8 + w x h    width, height, hotspot_x, hotspot_y (signed 16-bit
//                        each), then the pixels, rows top to bottom
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sheet_status.h"

constexpr size_t gob_count_size = 2;
constexpr size_t gob_offset_size = 4;
constexpr size_t gob_width_at = 0;
constexpr size_t gob_height_at = 2;
constexpr size_t gob_hotspot_x_at = 4;
constexpr size_t gob_hotspot_y_at = 6;
constexpr size_t gob_pixels_at = 8;
constexpr size_t gob_record_header_size = 8;
static_assert(gob_hotspot_y_at + 2 == gob_pixels_at && gob_pixels_at == gob_record_header_size,
              "a record header is four 16-bit fields");

// Most images a GOB file can count in its signed 16-bit field.
constexpr int32_t gob_max_images = 32767;

// Parallel arrays indexed by image number from 0.
struct gob_bank {
    int32_t num_images = 0;
    std::vector<int32_t> width;
    std::vector<int32_t> height;
    std::vector<int32_t> hotspot_x;
    std::vector<int32_t> hotspot_y;
    std::vector<std::vector<uint8_t>> pixels;
};

// Sets the count and makes room for that many images of size 0 (none when the
// count is 0 or less).
void make_room_for_images(gob_bank &bank, int32_t num_images);

// No limit on the pixel bytes that a bank read from a file may hold.
constexpr uint64_t gob_any_size = UINT64_MAX;

// Fills an empty bank from a stream at the start of a GOB file of the given
// length. Records are found through the offset table, so they may come in any
// order, with gaps or trailing bytes. A damaged file is bad_input. Every
// record is checked before any pixels are copied: since records may share the
// file's bytes, a small file can describe a bank far larger than itself. When
// the images together hold more than pixel_limit bytes the result is
// too_large, with every size and hotspot read and no pixel block filled.
sheet_result read_gob(FILE *stream, gob_bank &bank, uint64_t length, uint64_t pixel_limit = gob_any_size);

// Stores the bank as a GOB file with the records contiguous and in image order.
// Sizes and hotspots keep their low 16 bits.
sheet_result write_gob(FILE *stream, const gob_bank &bank);
