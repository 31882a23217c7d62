// SPDX-License-Identifier: MIT
// The palette that an unpack drew the sheet in, recorded at the end of the
// sheet description, where image editors do not rewrite it. Each of the 256
// entries is a key of its own and the colour as one whole number, 0xRRGGBB:
//
//   palette_0: 0x000000
//   palette_1: 0x010101
//
// A reader that knows only the image keys passes these over with their
// numbers, so the description still describes the same images there.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sheet_picture.h"

struct palette_record {
    sheet_palette palette;
    std::array<bool, 256> given{}; // the entry's line has been read
    size_t entries = 0;            // how many entries have been given
};

// Writes the 256 lines; false when a write failed.
bool write_palette_record(FILE *out, const sheet_palette &palette);

// Whether `key` is the key of a palette entry, "palette_N:" with N a decimal
// number from 0 to 255 written without leading zeros.
bool is_palette_record_key(const std::string &key);

// Stores the colour of the entry that the key names. Returns what is wrong
// with it, or an empty string.
std::string apply_palette_record_key(palette_record &record, const std::string &key, int32_t value);

// What a record read to the end lacks, or an empty string when it is
// complete or absent.
std::string check_palette_record(const palette_record &record);
