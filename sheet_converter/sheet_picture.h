// SPDX-License-Identifier: MIT
// The sheet picture: an 8-bit, one-plane, run-length-encoded PCX file
// holding the canvas, 400 x 256 for a bank that fits there and larger for one
// that does not, followed by the marker byte 12 and a 256-colour palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "sheet_status.h"

// The sheet of a bank that fits on it; a larger bank gets a larger sheet.
constexpr int32_t sheet_width = 400;
constexpr int32_t sheet_height = 256;
constexpr size_t sheet_canvas_size = static_cast<size_t>(sheet_width) * sheet_height;
static_assert(sheet_canvas_size == 102400, "the canvas is 400 x 256 bytes");

// No side of a sheet is longer: a picture of 16384 x 16384 is 256 MiB of
// indices already, and three times that in colours.
constexpr int32_t sheet_max_side = 16384;

// One palette index per byte; byte (row r, column k) is at r x width + k.
struct sheet_canvas {
    int32_t width = sheet_width;
    int32_t height = sheet_height;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sheet_canvas_size, 0);
};

// Gives the canvas that size, every byte 0. The sides are 1 to sheet_max_side.
void resize_sheet_canvas(sheet_canvas &canvas, int32_t width, int32_t height);

// The number of pixels of a canvas of that size.
inline size_t sheet_pixel_count(const sheet_canvas &canvas)
{
    return static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
}

// Empty when a picture of that size may be a sheet, else why not, as
// "it is W x H pixels, more than the 16384 x 16384 of a sheet".
std::string sheet_size_fault(int64_t width, int64_t height);

// 256 entries of red, green, blue.
constexpr size_t sheet_palette_size = 768;
struct sheet_palette {
    std::array<uint8_t, sheet_palette_size> rgb{};
};

// The grey ramp that a picture gets when no palette is supplied: entry n is (n, n, n).
sheet_palette default_sheet_palette();

// PCX header fields, offsets from the start of the file.
constexpr size_t pcx_manufacturer_at = 0;
constexpr size_t pcx_version_at = 1;
constexpr size_t pcx_encoding_at = 2;
constexpr size_t pcx_bits_per_pixel_at = 3;
constexpr size_t pcx_x_min_at = 4;
constexpr size_t pcx_y_min_at = 6;
constexpr size_t pcx_x_max_at = 8;
constexpr size_t pcx_y_max_at = 10;
constexpr size_t pcx_h_resolution_at = 12;
constexpr size_t pcx_v_resolution_at = 14;
constexpr size_t pcx_ega_palette_at = 16;
constexpr size_t pcx_ega_palette_size = 48;
constexpr size_t pcx_reserved_at = 64;
constexpr size_t pcx_planes_at = 65;
constexpr size_t pcx_bytes_per_line_at = 66;
constexpr size_t pcx_palette_type_at = 68;
constexpr size_t pcx_filler_at = 70;
constexpr size_t pcx_filler_size = 58;
constexpr size_t pcx_header_size = 128;
static_assert(pcx_ega_palette_at + pcx_ega_palette_size == pcx_reserved_at, "EGA palette ends at the reserved byte");
static_assert(pcx_filler_at + pcx_filler_size == pcx_header_size, "the header is 128 bytes");

// A pixel byte with both top bits set starts a run: its low six bits count the
// repeats of the byte that follows.
constexpr uint8_t pcx_run_flag = 192;
constexpr uint8_t pcx_run_count_mask = 63;
constexpr uint8_t pcx_palette_marker = 12;

// The header fields that decide how a PCX picture's pixels are laid out.
struct pcx_header {
    uint8_t manufacturer = 0;
    uint8_t encoding = 0;
    uint8_t bits_per_pixel = 0;
    uint8_t planes = 0;
    uint16_t x_min = 0;
    uint16_t y_min = 0;
    uint16_t x_max = 0;
    uint16_t y_max = 0;
    uint16_t bytes_per_line = 0;
    std::array<uint8_t, pcx_ega_palette_size> ega_palette{};
};

// Decodes the picture's pixels into every byte of the canvas, which takes the
// picture's size. Only an 8-bit, one-plane sheet is read; a header that is not
// that of a sheet, a size past sheet_max_side, or pixels that end before the
// canvas is full, are bad_input.
sheet_result read_sheet_picture(const std::string &path, sheet_canvas &canvas);

// A picture of any of the PCX kinds that image editors write, decoded to the
// colour of each pixel; its size is that of `indices`.
struct sheet_colour_picture {
    uint8_t bits_per_pixel = 0;
    uint8_t planes = 0;
    // The pixels are indices into the picture's own palette; otherwise the
    // picture is truecolour and has no indices of its own.
    bool indexed = false;
    sheet_canvas indices;
    sheet_palette palette;
    // Red, green, blue a pixel; empty for an indexed picture, whose colours
    // are its palette's at its indices (see pixel_colour), and for a
    // truecolour one of at most 256 colours, which holds them so too (see
    // set_truecolour_pixel).
    std::vector<uint8_t> rgb = std::vector<uint8_t>(3 * sheet_canvas_size, 0);
    // Each pixel's opacity, 255 opaque, for a picture that holds transparency;
    // empty when every pixel is opaque.
    std::vector<uint8_t> alpha;
    // A PNG's palette entries and whether it has a transparency (tRNS)
    // chunk, which the unpack never writes.
    int palette_entries = 256;
    bool transparency_chunk = false;
};

// The colour of pixel p as 0xRRGGBB.
inline uint32_t pixel_colour(const sheet_colour_picture &picture, size_t p)
{
    const uint8_t *rgb = picture.rgb.empty() ? &picture.palette.rgb[3 * size_t{picture.indices.bytes[p]}]
                                             : &picture.rgb[3 * p];
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// The distinct colours of a truecolour picture as far as it is read, while
// they are few enough for a palette: each pixel is then one byte, its
// colour's place in the picture's palette.
struct colour_table {
    std::unordered_map<uint32_t, uint8_t> place_of;
    bool any = false;
    uint32_t last = 0; // the colour of the pixel set last, and its place
    uint8_t last_place = 0;
};

// Sets pixel p of a truecolour picture, every pixel before it set (the
// first with `rgb` empty and the table new), to the colour `rgb`: while the table holds at most 256 colours, in
// `indices` as the colour's place in `palette`, `rgb` left empty; the 257th colour gives every pixel its own three
// bytes in `rgb`.
void set_truecolour_pixel(sheet_colour_picture &picture, colour_table &table, size_t p, const uint8_t *rgb);

// The end of a refusal of a picture that has no indices of its own.
constexpr const char *build_through_palette_hint = "-p PALETTE builds it through the game's palette";

// Reads 8 bits in 1 plane with a 256-colour palette at the end, 8 bits in 3
// planes (truecolour) or 4 (alpha ignored), 1 bit in 1 plane (the header's
// first two colours; black and white when both are black; white and black
// when the header holds more than two colours, as ImageMagick writes it), 1 bit in 2 to 4
// planes or 4 bits in 1 plane (the header's 16 colours); run-length encoded or
// not, with any padding at the end of each line. Anything else is bad_input.
sheet_result read_sheet_colour_picture(const std::string &path, sheet_colour_picture &picture);

// Writes the canvas to the stream, each byte on its own, each line padded
// with 0 to an even number of bytes, and the palette (the grey ramp when there
// is none). The caller closes the stream and sees there whether the last
// bytes were written.
sheet_result write_sheet_picture(FILE *stream, const sheet_canvas &canvas, const sheet_palette *palette);

// The 256-colour palette at the end of an open stream: the byte 12 and 768
// bytes of colours. A stream that does not end in one is bad_input. The
// stream is left at an unknown place.
sheet_result read_end_palette(FILE *stream, sheet_palette &palette);
