// SPDX-License-Identifier: MIT
// Small builders shared by the converter's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "sheet_picture.h"
#include "sheet_status.h"

struct test_image {
    int32_t width;
    int32_t height;
    int32_t hotspot_x;
    int32_t hotspot_y;
    std::vector<uint8_t> pixels;   // empty: filled with a pattern of the image's own
};

gob_bank make_bank(const std::vector<test_image> &images);

// The bytes that write_gob produces for the bank.
std::string gob_file_bytes(const gob_bank &bank);

// read_gob over the given file bytes.
sheet_result read_gob_bytes(const std::string &bytes, gob_bank &bank, uint64_t pixel_limit = gob_any_size);

// The bytes that write_sheet_picture produces.
std::string picture_file_bytes(const sheet_canvas &canvas, const sheet_palette *palette = nullptr);

// A 128-byte sheet picture header followed by the given encoded pixels.
std::string picture_with_pixels(const std::string &encoded);

std::string bytes_of(const std::vector<int> &values);

void expect_same_bank(const gob_bank &expected, const gob_bank &actual);
