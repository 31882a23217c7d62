// SPDX-License-Identifier: MIT
#include "test_png.h"

#include <csetjmp>
#include <gtest/gtest.h>
#include <png.h>

#include "run_program.h"

namespace {

// Builds PNG files in memory through libpng and splits such files back into chunks. The two
// picture makers turn a canvas and palette into a description holding one value per sample;
// png_file_bytes packs those samples into rows and hands them to write_png, which makes the libpng
// calls. libpng passes its output to the callback here, which appends it to the std::string
// registered as the io pointer. Vectors and strings stay in png_file_bytes, so a longjmp out of
// libpng lands in write_png without skipping a destructor.
void append_png_bytes(png_structp png, png_bytep bytes, size_t count)
{
    static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(bytes), count);
}

void flush_nothing(png_structp) {}

// Plain values only in this frame: libpng leaves it by longjmp on an error.
bool write_png(png_structp png, png_infop info, const test_png *picture, png_bytepp rows, const png_color *plte,
               int entries, const png_byte *alpha, const png_color_16 *transparent)
{
    // setjmp returns 0 on the first pass; a libpng error in the calls below jumps back here with a
    // nonzero value, and the caller still destroys the structs.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width), static_cast<png_uint_32>(picture->height),
                 picture->bit_depth, picture->colour_type,
                 picture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (entries > 0)
        png_set_PLTE(png, info, plte, entries);
    if (alpha != nullptr || transparent != nullptr)
        png_set_tRNS(png, info, alpha, static_cast<int>(picture->trns.size()), transparent);
    // Writes the header chunks set so far, so palette and transparency must be set before this
    // call to come ahead of the image data.
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

int png_channels(int colour_type)
{
    switch (colour_type) {
    case png_rgb:
        return 3;
    case png_grey_alpha:
        return 2;
    case png_rgba:
        return 4;
    default:
        return 1;
    }
}

std::string png_file_bytes(const test_png &picture)
{
    const size_t channels = static_cast<size_t>(png_channels(picture.colour_type));
    const size_t width = static_cast<size_t>(picture.width);
    const size_t height = static_cast<size_t>(picture.height);
    // The packing loop indexes samples by width, height and channels, so the vector must hold that
    // many values.
    EXPECT_EQ(picture.samples.size(), width * height * channels);
    // Samples packed as PNG stores them: high bits first, 16 bits big-endian.
    const size_t row_bits = width * channels * static_cast<size_t>(picture.bit_depth);
    // Rounds each row up to whole bytes: 3 samples of 4 bits are 12 bits, so (12 + 7) / 8 gives 2
    // bytes. The zero fill matters because smaller samples are ORed in.
    std::vector<std::vector<png_byte>> packed(height, std::vector<png_byte>((row_bits + 7) / 8, 0));
    for (size_t y = 0; y < height; ++y)
        for (size_t s = 0; s < width * channels; ++s) {
            const uint16_t v = picture.samples[y * width * channels + s];
            const size_t bit = s * static_cast<size_t>(picture.bit_depth);
            if (picture.bit_depth == 16) {
                packed[y][bit / 8] = static_cast<png_byte>(v >> 8);
                packed[y][bit / 8 + 1] = static_cast<png_byte>(v & 0xff);
            } else {
                // The shift puts the first sample in the highest bits. At depth 4, sample 0 shifts
                // by 8 - 4 - 0 = 4 and sample 1 by 8 - 4 - 4 = 0; a value too wide for the depth
                // would spill into its neighbour.
                packed[y][bit / 8] =
                    static_cast<png_byte>(packed[y][bit / 8] | (v << (8 - picture.bit_depth - bit % 8)));
            }
        }
    std::vector<png_bytep> rows;
    for (std::vector<png_byte> &row : packed)
        rows.push_back(row.data());
    std::vector<png_color> plte;
    // Testing n + 2 rather than subtracting from the size keeps an empty palette from wrapping
    // around, and drops an incomplete last triple.
    for (size_t n = 0; n + 2 < picture.plte.size(); n += 3)
        plte.push_back(png_color{static_cast<png_byte>(picture.plte[n]), static_cast<png_byte>(picture.plte[n + 1]),
                                 static_cast<png_byte>(picture.plte[n + 2])});
    std::vector<png_byte> alpha(picture.trns.begin(), picture.trns.end());
    png_color_16 transparent{};
    if (picture.colour_type != png_indexed && !picture.trns.empty()) {
        transparent.gray = picture.trns[0];
        transparent.red = picture.trns[0];
        transparent.green = picture.trns.size() > 1 ? picture.trns[1] : 0;
        transparent.blue = picture.trns.size() > 2 ? picture.trns[2] : 0;
    }
    // At most one of these two is true, so write_png gets either a table of alphas or a single
    // transparent colour, never both.
    const bool indexed_alpha = picture.colour_type == png_indexed && !alpha.empty();
    const bool colour_alpha = picture.colour_type != png_indexed && !picture.trns.empty();

    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, append_png_bytes, flush_nothing);
    const bool written = write_png(png, info, &picture, rows.data(), plte.data(), static_cast<int>(plte.size()),
                                   indexed_alpha ? alpha.data() : nullptr, colour_alpha ? &transparent : nullptr);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written);
    return file;
}

test_png indexed_png(const sheet_canvas &canvas, const sheet_palette &palette)
{
    test_png picture;
    picture.samples.assign(canvas.bytes.begin(), canvas.bytes.end());
    picture.plte.assign(palette.rgb.begin(), palette.rgb.end());
    return picture;
}

test_png colour_png(const sheet_canvas &canvas, const sheet_palette &palette, int colour_type, int bit_depth)
{
    test_png picture;
    picture.colour_type = colour_type;
    picture.bit_depth = bit_depth;
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and full intensity
    // stays full at 16 bits.
    const uint16_t scale = bit_depth == 16 ? 257 : 1;
    for (uint8_t index : canvas.bytes) {
        for (size_t c = 0; c < 3; ++c)
            picture.samples.push_back(static_cast<uint16_t>(palette.rgb[3 * size_t{index} + c] * scale));
        if (colour_type == png_rgba)
            picture.samples.push_back(static_cast<uint16_t>(255 * scale));
    }
    return picture;
}

std::vector<std::pair<std::string, std::string>> png_chunks(const std::string &file)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    // Starts after the 8-byte signature. The 12 bytes are length, type and CRC of 4 each: a first
    // chunk with 13 data bytes has its data at 16 and the next chunk at 8 + 12 + 13 = 33. The CRC
    // is skipped, not checked.
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = (size_t{static_cast<uint8_t>(file[at])} << 24) |
                              (size_t{static_cast<uint8_t>(file[at + 1])} << 16) |
                              (size_t{static_cast<uint8_t>(file[at + 2])} << 8) | static_cast<uint8_t>(file[at + 3]);
        // A chunk that claims more data than the file holds ends the walk; the chunks before it
        // are still returned.
        if (at + 12 + length > file.size())
            break;
        chunks.emplace_back(file.substr(at + 4, 4), file.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}
