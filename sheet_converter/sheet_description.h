// SPDX-License-Identifier: MIT
// The sheet description: a text file that gives, for each image on the sheet,
// its number (from 1), position, size and hotspot, one key and one integer a
// line:
//
//   num_images: 2
//
//   image: 1
//   x: 0
//   y: 0
//   width: 3
//   height: 2
//   hotspot_x: -1
//   hotspot_y: 5
//
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "palette_record.h"
#include "sheet_picture.h"
#include "sheet_status.h"

// Where the layout put one image: its index in the bank (from 0) and the sheet
// column and row of its top-left pixel.
struct sheet_placement {
    int32_t index = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The longest key word the reader takes.
constexpr size_t sheet_key_max = 1023;

// Writes the bank's full image count, then one record per placement in the
// order given, then, when a palette is given, the record of that palette. The
// caller closes the stream.
sheet_result write_sheet_description(FILE *stream, const gob_bank &bank, const std::vector<sheet_placement> &placements,
                                     const sheet_palette *palette = nullptr);

// Fills an empty bank from the description, cutting each image out of the
// canvas when its "hotspot_y:" line is read. Keys may come in any order with
// any white space between the tokens; x and y carry over from one record to
// the next, but an image needs its own "width:", "height:" and "hotspot_x:"
// lines since its "image:" line. A UTF-8 byte-order mark at the start is
// passed over. On a malformed description it prints "Parse error in <path>"
// and a line saying what is wrong on standard output, starting "line N: "
// unless the fault shows only at the end of the file, and returns parse_error
// with that line as the reason; words from the file are shown escaped. When
// `cuts` is given it receives, for each image in order, where it was last cut.
// When `warnings` is given it receives, each starting "line N: ", what was
// read as written but may not be what was meant: a word that is not a key,
// an image cut at an x or y carried over from an earlier line, a number read
// as hexadecimal or, where that differs from decimal, octal. They change
// nothing else that the reader does. The lines of a palette record are read
// into `record` when it is given; a record that gives an entry twice or not
// all of them is a parse error.
sheet_result read_sheet_description(const std::string &path, const sheet_canvas &canvas, gob_bank &bank,
                                    std::vector<sheet_placement> *cuts = nullptr,
                                    std::vector<std::string> *warnings = nullptr, palette_record *record = nullptr);

// Looks only for the palette record, without a word: true when the
// description can be read and holds all 256 entries of one.
bool find_recorded_palette(const std::string &path, sheet_palette &palette);

// A whole token as a 32-bit integer: an optional sign, then hexadecimal after
// 0x or 0X, octal after 0, or decimal; nothing else.
bool parse_whole_number(const std::string &text, int32_t &value);
