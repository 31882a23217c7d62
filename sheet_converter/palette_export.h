// SPDX-License-Identifier: MIT
// A palette written for an image editor to load, in the kind that the file's
// name asks for: a GIMP palette (.gpl), a JASC-PAL one (.pal), an Adobe
// colour table (.act) or a PNG swatch (.png), each of which the converter
// reads back as the same 256 entries.
#pragma once

#include <cstdio>
#include <string>

#include "sheet_picture.h"
#include "sheet_status.h"

enum class palette_export_kind { gimp, jasc, act, png };

// The kind that `name` ends in, in any case; false for another ending.
bool find_palette_export_kind(const std::string &name, palette_export_kind &kind);

// Writes the palette in that kind; the caller closes the stream. The PNG
// swatch is 16 x 16 cells of 16 x 16 pixels, entry n at cell n counted row by
// row, an indexed picture whose palette is the palette itself.
sheet_result write_palette_export(FILE *stream, const sheet_palette &palette, palette_export_kind kind);
