// SPDX-License-Identifier: MIT
#include "sheet_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "palette_mapping.h"
#include "run_program.h"
#include "sheet_test_helpers.h"
#include "test_png.h"

namespace {

// Every index from 0 to 255 on the canvas, in stripes.
sheet_canvas striped_canvas()
{
    // The index is x + 3 * y, modulo 256. Each row is 400 wide and so holds every index, and in
    // row 0 the first 256 pixels have their own column as index. Tests below rely on that when
    // they pick pixels 0, 1, 5, 6 and 7. Row 1 starts at 3, so rows that are out of place do not
    // match.
    sheet_canvas canvas;
    for (size_t p = 0; p < sheet_canvas_size; ++p)
        canvas.bytes[p] = static_cast<uint8_t>((p % 400 + p / 400 * 3) % 256);
    return canvas;
}

// A directory for one picture. The path is built from dir and so has to come after it.
struct png_dir {
    temp_dir dir;
    std::string path = dir.path + "/sheet.png";
};

sheet_result read_png_bytes(const std::string &bytes, png_sheet_use use, sheet_colour_picture &picture)
{
    // The directory lasts only for this call, which is enough as the picture is filled before it
    // returns.
    png_dir file;
    write_file(file.path, bytes);
    return read_png_sheet(file.path, use, picture);
}

std::vector<uint8_t> colours_of(const sheet_canvas &canvas, const sheet_palette &palette)
{
    // The reference for the tests: three bytes per pixel in canvas order, taken from offset 3 *
    // index of the palette.
    std::vector<uint8_t> rgb;
    for (uint8_t index : canvas.bytes)
        rgb.insert(rgb.end(), palette.rgb.begin() + 3 * index, palette.rgb.begin() + 3 * index + 3);
    return rgb;
}

// Each pixel's colour as the picture gives it, red, green and blue.
std::vector<uint8_t> colours_read(const sheet_colour_picture &picture)
{
    std::vector<uint8_t> rgb;
    for (size_t p = 0; p < sheet_pixel_count(picture.indices); ++p) {
        const uint32_t colour = pixel_colour(picture, p);
        rgb.insert(rgb.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour)});
    }
    return rgb;
}

TEST(png_sheet, writes_an_8_bit_indexed_picture_with_all_256_entries_and_reads_it_back)
{
    const sheet_canvas canvas = striped_canvas();
    const sheet_palette palette = test_colours();
    for (const sheet_palette *given : {&palette, static_cast<const sheet_palette *>(nullptr)}) {
        png_dir file;
        ASSERT_EQ(write_to_file(file.path, [&](FILE *out) { return write_png_sheet(out, canvas, given); }).status,
                  sheet_status::ok);
        const std::string bytes = read_file(file.path);
        const auto chunks = png_chunks(bytes);
        ASSERT_GE(chunks.size(), 4u);
        EXPECT_EQ(chunks.front().first, "IHDR");
        // 400 x 256, 8 bits, indexed, no interlace.
        EXPECT_EQ(chunks.front().second, bytes_of({0, 0, 1, 144, 0, 0, 1, 0, 8, 3, 0, 0, 0}));
        EXPECT_EQ(chunks[1].first, "PLTE");
        const sheet_palette expected = given != nullptr ? *given : default_sheet_palette();
        EXPECT_EQ(chunks[1].second, std::string(expected.rgb.begin(), expected.rgb.end()));
        EXPECT_EQ(chunks.back().first, "IEND");
        for (const auto &chunk : chunks)
            EXPECT_NE(chunk.first, "tRNS");

        sheet_colour_picture picture;
        ASSERT_EQ(read_png_sheet(file.path, png_sheet_use::indices, picture).status, sheet_status::ok);
        EXPECT_TRUE(picture.indexed);
        EXPECT_EQ(picture.indices.bytes, canvas.bytes);
        EXPECT_EQ(picture.palette.rgb, expected.rgb);
        // An indexed picture's colours are its palette's, kept once.
        EXPECT_TRUE(picture.rgb.empty());
        EXPECT_EQ(colours_read(picture), colours_of(canvas, expected));
        EXPECT_TRUE(picture.alpha.empty());
    }
}

TEST(png_sheet, reports_a_picture_that_cannot_be_written)
{
    const sheet_result full =
        write_to_file("/dev/full", [](FILE *out) { return write_png_sheet(out, striped_canvas(), nullptr); });
    EXPECT_EQ(full.status, sheet_status::write_failed);
    EXPECT_EQ(full.reason, "No space left on device");
}

// Samples of the canvas's stripes in a few colours, for the kinds that hold
// only few: index n of 2 to the bit depth.
test_png few_index_png(int bit_depth, bool interlaced)
{
    const sheet_canvas canvas = striped_canvas();
    test_png picture;
    picture.bit_depth = bit_depth;
    picture.interlaced = interlaced;
    // A bit depth of 4 gives 16 entries: samples are taken modulo 16, and PLTE gets the first 48
    // bytes of the palette. No sample is thus past the end of the palette.
    const int entries = 1 << bit_depth;
    for (uint8_t index : canvas.bytes)
        picture.samples.push_back(static_cast<uint16_t>(index % entries));
    const sheet_palette palette = test_colours();
    picture.plte.assign(palette.rgb.begin(), palette.rgb.begin() + 3 * entries);
    return picture;
}

TEST(png_sheet, reads_indexed_pictures_of_every_bit_depth_as_their_indices)
{
    for (int bit_depth : {1, 2, 4, 8})
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::to_string(bit_depth) + (interlaced ? " bits, interlaced" : " bits"));
            const test_png png = few_index_png(bit_depth, interlaced);
            sheet_colour_picture picture;
            ASSERT_EQ(read_png_bytes(png_file_bytes(png), png_sheet_use::colours, picture).status, sheet_status::ok);
            EXPECT_TRUE(picture.indexed);
            EXPECT_EQ(std::vector<uint16_t>(picture.indices.bytes.begin(), picture.indices.bytes.end()), png.samples);
            // The entries the picture lacks are black.
            sheet_palette expected;
            std::copy(png.plte.begin(), png.plte.end(), expected.rgb.begin());
            EXPECT_EQ(picture.palette.rgb, expected.rgb);
            sheet_canvas indices;
            indices.bytes = picture.indices.bytes;
            EXPECT_TRUE(picture.rgb.empty());
            EXPECT_EQ(colours_read(picture), colours_of(indices, expected));
        }
}

TEST(png_sheet, reads_greyscale_rgb_and_rgba_pictures_as_colours)
{
    const sheet_canvas canvas = striped_canvas();
    const sheet_palette palette = test_colours();
    const std::vector<uint8_t> colours = colours_of(canvas, palette);
    struct colour_case {
        const char *what;
        test_png png;
    };
    test_png interlaced16 = colour_png(canvas, palette, png_rgba, 16);
    interlaced16.interlaced = true;
    test_png interlaced8 = colour_png(canvas, palette, png_rgb, 8);
    interlaced8.interlaced = true;
    // 16-bit samples that are not a multiple of 257 round to the nearest 8-bit value.
    test_png rounded = colour_png(canvas, palette, png_rgb, 16);
    for (uint16_t &sample : rounded.samples)
        sample = static_cast<uint16_t>(sample + (sample > 100 ? -100 : 100));
    const colour_case cases[] = {
        {"RGB, 8 bits", colour_png(canvas, palette, png_rgb, 8)},
        {"RGB, 16 bits", colour_png(canvas, palette, png_rgb, 16)},
        {"RGB, 16 bits, off the 8-bit values", rounded},
        {"RGBA, 8 bits", colour_png(canvas, palette, png_rgba, 8)},
        {"RGBA, 16 bits, interlaced", interlaced16},
        {"RGB, 8 bits, interlaced", interlaced8},
    };
    for (const colour_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_colour_picture picture;
        ASSERT_EQ(read_png_bytes(png_file_bytes(c.png), png_sheet_use::colours, picture).status, sheet_status::ok);
        EXPECT_FALSE(picture.indexed);
        EXPECT_EQ(colours_read(picture), colours);
        EXPECT_TRUE(picture.alpha.empty());
    }

    // Of more colours than a palette holds, wherever the 257th first shows.
    for (size_t first : {size_t{256}, sheet_canvas_size - 1}) {
        SCOPED_TRACE("the 257th colour at pixel " + std::to_string(first));
        test_png many = colour_png(canvas, palette, png_rgb, 8);
        std::vector<uint8_t> expected = colours;
        for (size_t p = first; p < sheet_canvas_size; p += 97) {
            many.samples[3 * p + 1] = static_cast<uint16_t>(p % 251);
            expected[3 * p + 1] = static_cast<uint8_t>(p % 251);
        }
        sheet_colour_picture picture;
        ASSERT_EQ(read_png_bytes(png_file_bytes(many), png_sheet_use::colours, picture).status, sheet_status::ok);
        EXPECT_FALSE(picture.rgb.empty());
        EXPECT_EQ(colours_read(picture), expected);
    }

    // Greyscale, of 1 to 16 bits: each grey is red, green and blue alike.
    for (int bit_depth : {1, 2, 4, 8, 16}) {
        SCOPED_TRACE("grey of " + std::to_string(bit_depth) + " bits");
        test_png grey;
        grey.colour_type = png_grey;
        grey.bit_depth = bit_depth;
        const uint32_t top = (1u << bit_depth) - 1;
        std::vector<uint8_t> expected;
        for (uint8_t index : canvas.bytes) {
            const uint32_t level = index % (top + 1);
            grey.samples.push_back(static_cast<uint16_t>(level));
            // libpng scales a level to 8 bits: by repeating its bits, or rounding 16 bits down.
            const uint8_t eight =
                static_cast<uint8_t>(bit_depth == 16 ? (level * 255 + 32895) >> 16 : level * 255 / top);
            expected.insert(expected.end(), 3, eight);
        }
        sheet_colour_picture picture;
        ASSERT_EQ(read_png_bytes(png_file_bytes(grey), png_sheet_use::colours, picture).status, sheet_status::ok);
        EXPECT_FALSE(picture.indexed);
        EXPECT_EQ(colours_read(picture), expected);
    }
}

TEST(png_sheet, gives_the_opacity_of_pictures_with_transparency)
{
    const sheet_canvas canvas = striped_canvas();
    const sheet_palette palette = test_colours();
    // RGBA: pixel 0 transparent, pixel 1 half.
    test_png rgba = colour_png(canvas, palette, png_rgba, 8);
    // There are four samples per pixel with alpha last, so 3 and 7 are the alphas of pixels 0 and
    // 1.
    rgba.samples[3] = 0;
    rgba.samples[7] = 128;
    // Indexed with tRNS: entry 0 transparent, entry 1 half, the rest opaque.
    test_png indexed = indexed_png(canvas, palette);
    // tRNS may be shorter than the palette; entries it does not reach are opaque.
    indexed.trns = {0, 128};
    // Grey and RGB with one transparent colour: canvas's index 0 and its colour.
    test_png grey;
    grey.colour_type = png_grey;
    for (uint8_t index : canvas.bytes)
        grey.samples.push_back(index);
    // For these two types tRNS holds one level or one colour, so a pixel is either fully
    // transparent or opaque and there is no half.
    grey.trns = {0};
    test_png rgb = colour_png(canvas, palette, png_rgb, 8);
    // Works as a test for index 0 only because no other entry of the palette has the same colour.
    rgb.trns = {palette.rgb[0], palette.rgb[1], palette.rgb[2]};
    // Grey and alpha.
    test_png grey_alpha;
    grey_alpha.colour_type = png_grey_alpha;
    for (uint8_t index : canvas.bytes) {
        grey_alpha.samples.push_back(index);
        grey_alpha.samples.push_back(index == 0 ? 0 : 255);
    }

    // Which pixels are transparent (alpha 0) and which half (128).
    enum class where { first_pixels, first_entries, index_0 };
    struct alpha_case {
        const char *what;
        const test_png &png;
        where clear;
    };
    const alpha_case cases[] = {
        {"RGBA", rgba, where::first_pixels},
        {"indexed", indexed, where::first_entries},
        {"grey, one transparent level", grey, where::index_0},
        {"RGB, one transparent colour", rgb, where::index_0},
        {"grey and alpha", grey_alpha, where::index_0},
    };
    for (const alpha_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_colour_picture picture;
        ASSERT_EQ(read_png_bytes(png_file_bytes(c.png), png_sheet_use::colours, picture).status, sheet_status::ok);
        ASSERT_EQ(picture.alpha.size(), sheet_canvas_size);
        for (size_t p = 0; p < sheet_canvas_size; ++p) {
            // From here on 0 means transparent and 1 means half, whether n is a position or an
            // index. The half is left out for index_0, where index 1 is opaque.
            const size_t n = c.clear == where::first_pixels ? p : canvas.bytes[p];
            uint8_t expected = 255;
            if (n == 0)
                expected = 0;
            else if (n == 1 && c.clear != where::index_0)
                expected = 128;
            // Stops at the first wrong pixel instead of printing one failure for each of 102400.
            ASSERT_EQ(picture.alpha[p], expected) << "pixel " << p;
        }
    }
}

TEST(png_sheet, maps_a_transparent_pixel_to_0_and_a_partly_transparent_one_to_no_colour)
{
    const sheet_canvas canvas = striped_canvas();
    const sheet_palette palette = test_colours();
    test_png png = colour_png(canvas, palette, png_rgba, 8);
    png.samples[4 * 5 + 3] = 0;   // index 5, transparent
    png.samples[4 * 6 + 3] = 1;   // index 6, nearly
    png.samples[4 * 7 + 3] = 254; // index 7, nearly opaque
    sheet_colour_picture picture;
    ASSERT_EQ(read_png_bytes(png_file_bytes(png), png_sheet_use::colours, picture).status, sheet_status::ok);
    palette_mapping mapping;
    map_to_palette(picture, palette, mapping);
    sheet_canvas expected = canvas;
    expected.bytes[5] = 0;
    expected.bytes[6] = 0;
    expected.bytes[7] = 0;
    EXPECT_EQ(mapping.canvas.bytes, expected.bytes);
    std::vector<bool> missing(sheet_canvas_size, false);
    missing[6] = true;
    missing[7] = true;
    EXPECT_EQ(mapping.missing, missing);

    gob_bank whole;
    make_room_for_images(whole, 1);
    whole.width[0] = sheet_width;
    whole.height[0] = sheet_height;
    std::vector<std::string> warnings;
    const sheet_result cut = check_cut_colours(picture, mapping, whole, {{0, 0, 0}}, "game.pcx", warnings);
    EXPECT_EQ(cut.status, sheet_status::bad_input);
    EXPECT_EQ(cut.reason,
              "image 1: the colour #06f91201 at 6, 0 is not in the palette game.pcx\n2 pixels in the "
              "images have colours that the palette lacks; the first 2: #06f91201 at 6, 0 (image 1), "
              "#07f815fe at 7, 0 (image 1)\n--nearest maps each colour that the palette lacks to its nearest entry");
}

// The PNG with another size in its header, its checksum made anew.
std::string with_size(std::string png, uint32_t width, uint32_t height)
{
    const size_t ihdr = 8 + 4; // past the signature and the chunk's length
    for (size_t k = 0; k < 4; ++k) {
        png[ihdr + 4 + k] = static_cast<char>(width >> (24 - 8 * k));
        png[ihdr + 8 + k] = static_cast<char>(height >> (24 - 8 * k));
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + ihdr), 4 + 13);
    for (size_t k = 0; k < 4; ++k)
        png[ihdr + 4 + 13 + k] = static_cast<char>(crc >> (24 - 8 * k));
    return png;
}

TEST(png_sheet, refuses_pictures_it_cannot_take)
{
    const sheet_canvas canvas = striped_canvas();
    const sheet_palette palette = test_colours();
    const std::string sheet = png_file_bytes(indexed_png(canvas, palette));
    test_png wide = few_index_png(1, false);
    wide.width = 16385;
    wide.height = 1;
    wide.samples.resize(16385);
    // Entries 0 to 15 only, and a pixel of index 16.
    test_png short_palette = few_index_png(4, false);
    short_palette.bit_depth = 8;
    short_palette.samples[400 * 3 + 2] = 16;
    std::string crc = sheet;
    crc[8 + 8 + 13] ^= 1; // the first byte of IHDR's checksum
    std::string pixels = sheet;
    const size_t idat = pixels.find("IDAT");
    pixels[idat + 4 + 2] ^= 0x55; // inside the compressed data, past the zlib header
    std::string truncated = sheet.substr(0, sheet.size() - 40);
    const std::string rgb = png_file_bytes(colour_png(canvas, palette, png_rgb, 8));
    test_png grey_png;
    grey_png.colour_type = png_grey;
    grey_png.bit_depth = 16;
    grey_png.samples.assign(sheet_canvas_size, 0);

    struct refused_case {
        const char *what;
        std::string bytes;
        png_sheet_use use;
        sheet_status status;
        std::string reason;
    };
    const refused_case cases[] = {
        {"a text file", "num_images: 0\n", png_sheet_use::colours, sheet_status::bad_input, "it is not a PNG picture"},
        {"an empty file", "", png_sheet_use::indices, sheet_status::bad_input, "it is not a PNG picture"},
        {"wider than the largest sheet", png_file_bytes(wide), png_sheet_use::indices, sheet_status::bad_input,
         "it is 16385 x 1 pixels, more than the 16384 x 16384 of a sheet"},
        // Found by its length alone, before room is made for its pixels.
        {"too short for its size", with_size(sheet, 16384, 16384), png_sheet_use::colours, sheet_status::bad_input,
         "the file ends before the picture does"},
        {"RGB for its indices", rgb, png_sheet_use::indices, sheet_status::bad_input,
         "it is an RGB PNG of 8 bits per channel, not an indexed one\n-p PALETTE builds it through the game's "
         "palette"},
        {"grey for its indices", png_file_bytes(grey_png), png_sheet_use::indices, sheet_status::bad_input,
         "it is a greyscale PNG of 16 bits per channel, not an indexed one\n-p PALETTE builds it through the "
         "game's palette"},
        {"an index past the palette", png_file_bytes(short_palette), png_sheet_use::colours, sheet_status::bad_input,
         "the pixel at 2, 3 has the index 16, past the 16 entries of its palette"},
        {"a damaged header", crc, png_sheet_use::indices, sheet_status::bad_input,
         "libpng finds it damaged: IHDR: CRC error"},
        {"damaged pixels", pixels, png_sheet_use::indices, sheet_status::bad_input, ""},
        {"cut short", truncated, png_sheet_use::indices, sheet_status::bad_input,
         "the file ends before the picture does"},
        {"only its signature", sheet.substr(0, 8), png_sheet_use::indices, sheet_status::bad_input,
         "the file ends before the picture does"},
    };
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_colour_picture picture;
        const sheet_result result = read_png_bytes(c.bytes, c.use, picture);
        EXPECT_EQ(result.status, c.status);
        if (c.reason.empty()) {
            EXPECT_EQ(result.reason.rfind("libpng finds it damaged: ", 0), 0u) << result.reason;
        } else {
            EXPECT_EQ(result.reason, c.reason);
        }
    }

    // A plain build takes the indices as they are, past the palette too.
    sheet_colour_picture picture;
    ASSERT_EQ(read_png_bytes(png_file_bytes(short_palette), png_sheet_use::indices, picture).status, sheet_status::ok);
    EXPECT_EQ(picture.indices.bytes[400 * 3 + 2], 16);

    temp_dir dir;
    EXPECT_EQ(read_png_sheet(dir.path + "/none.png", png_sheet_use::indices, picture).status,
              sheet_status::cannot_open);
    const sheet_result directory = read_png_sheet(dir.path, png_sheet_use::indices, picture);
    EXPECT_EQ(directory.status, sheet_status::cannot_open);
    EXPECT_EQ(directory.reason, "it is a directory, not a regular file");
}

TEST(png_sheet, reads_the_palette_of_a_png_file)
{
    const sheet_palette palette = test_colours();
    test_png sixteen = few_index_png(4, false);
    test_png with_suggestion = colour_png(striped_canvas(), palette, png_rgb, 8);
    with_suggestion.plte.assign(palette.rgb.begin(), palette.rgb.end());
    sheet_palette sixteen_then_black;
    std::copy(palette.rgb.begin(), palette.rgb.begin() + 48, sixteen_then_black.rgb.begin());
    std::string damaged = png_file_bytes(indexed_png(striped_canvas(), palette));
    damaged[8 + 8 + 13] ^= 1;

    struct palette_case {
        const char *what;
        std::string bytes;
        bool is_png;
        sheet_status status;
        std::string reason;
        sheet_palette palette;
    };
    const palette_case cases[] = {
        {"256 entries", png_file_bytes(indexed_png(striped_canvas(), palette)), true, sheet_status::ok, "", palette},
        {"16 entries", png_file_bytes(sixteen), true, sheet_status::ok, "", sixteen_then_black},
        {"an RGB picture's suggested palette", png_file_bytes(with_suggestion), true, sheet_status::ok, "", palette},
        {"damaged", damaged, true, sheet_status::bad_input, "libpng finds it damaged: IHDR: CRC error", {}},
        {"a PCX picture", picture_file_bytes(striped_canvas(), &palette), false, sheet_status::ok, "", {}},
        {"seven bytes of a signature", png_file_bytes(sixteen).substr(0, 7), false, sheet_status::ok, "", {}},
    };
    for (const palette_case &c : cases) {
        SCOPED_TRACE(c.what);
        png_dir file;
        write_file(file.path, c.bytes);
        sheet_palette read;
        sheet_result result;
        EXPECT_EQ(read_png_palette(file.path, read, result), c.is_png);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        if (c.status == sheet_status::ok && c.is_png) {
            EXPECT_EQ(read.rgb, c.palette.rgb);
        }
    }

    temp_dir dir;
    sheet_palette read;
    sheet_result result;
    EXPECT_FALSE(read_png_palette(dir.path + "/none.png", read, result));
    EXPECT_EQ(result.status, sheet_status::cannot_open);
    EXPECT_FALSE(read_png_palette(dir.path, read, result));
    EXPECT_EQ(result.status, sheet_status::cannot_open);
}

// A small RGB or indexed picture whose pixel n shows colour `order[n]` of
// the test colours.
test_png swatch_png(int width, int height, const std::vector<size_t> &order, bool indexed)
{
    const sheet_palette colours = test_colours();
    test_png picture;
    picture.width = width;
    picture.height = height;
    picture.colour_type = indexed ? png_indexed : png_rgb;
    for (size_t n : order) {
        if (indexed) {
            picture.samples.push_back(static_cast<uint16_t>(n));
            continue;
        }
        for (size_t c = 0; c < 3; ++c)
            picture.samples.push_back(colours.rgb[3 * n + c]);
    }
    if (indexed)
        picture.plte.assign(colours.rgb.begin(), colours.rgb.begin() + 3 * 256);
    return picture;
}

// read_png_palette on the picture, which must be taken as a PNG.
void read_palette_png(const test_png &picture, sheet_palette &read, sheet_result &result,
                      std::vector<std::string> &warnings)
{
    png_dir file;
    write_file(file.path, png_file_bytes(picture));
    EXPECT_TRUE(read_png_palette(file.path, read, result, &warnings));
}

// `order`'s entries of the test colours as 256 square cells of `side`
// pixels, `columns` to a row.
test_png cell_swatch_png(int columns, int side, const std::vector<size_t> &order)
{
    const int rows = 256 / columns;
    std::vector<size_t> pixels;
    for (int y = 0; y < rows * side; ++y)
        for (int x = 0; x < columns * side; ++x)
            pixels.push_back(order[static_cast<size_t>(y / side * columns + x / side)]);
    return swatch_png(columns * side, rows * side, pixels, false);
}

TEST(png_palette, reads_a_picture_without_a_palette_as_a_swatch_in_pixel_order)
{
    const sheet_palette colours = test_colours();
    // Row by row: entries 5, 3, 5 again, 200, then 3 again and 0.
    const test_png six = swatch_png(3, 2, {5, 3, 5, 200, 3, 0}, false);
    sheet_palette expected;
    for (size_t c = 0; c < 3; ++c) {
        expected.rgb[c] = colours.rgb[15 + c];
        expected.rgb[3 + c] = colours.rgb[9 + c];
        expected.rgb[6 + c] = colours.rgb[600 + c];
        expected.rgb[9 + c] = colours.rgb[c];
    }
    std::vector<size_t> all(256);
    for (size_t n = 0; n < all.size(); ++n)
        all[n] = 255 - n;
    std::vector<size_t> too_many = all;
    too_many.resize(272, 0);
    test_png grey;
    grey.width = 2;
    grey.height = 1;
    grey.colour_type = png_grey;
    grey.bit_depth = 16;
    grey.samples = {0xffff, 0x8080};
    sheet_palette greys;
    greys.rgb = {};
    std::fill(greys.rgb.begin(), greys.rgb.begin() + 3, 0xff);
    std::fill(greys.rgb.begin() + 3, greys.rgb.begin() + 6, 0x80);

    sheet_palette reversed;
    for (size_t n = 0; n < 256; ++n)
        std::copy_n(&colours.rgb[3 * (255 - n)], 3, &reversed.rgb[3 * n]);
    // Entry 100 the colour of entry 7, as game palettes repeat colours: a
    // swatch of cells keeps every entry in its place.
    std::vector<size_t> repeating(256);
    for (size_t n = 0; n < 256; ++n)
        repeating[n] = n == 100 ? 7 : n;
    sheet_palette repeated = colours;
    std::copy_n(&colours.rgb[3 * 7], 3, &repeated.rgb[3 * 100]);
    test_png uneven = cell_swatch_png(16, 2, repeating);
    uneven.samples[3 * 33] = uneven.samples[0] ^ 1; // one pixel of cell 0 another colour
    struct swatch_case {
        const char *what;
        test_png picture;
        sheet_status status;
        std::string reason;
        sheet_palette palette;
        std::string warning = "";
    };
    const auto pixel_order = [](int count) {
        return "it is not a swatch of 256 equal cells of one colour each, so its " + std::to_string(count) +
               " distinct colours were taken in pixel order: a colour that stands at several entries of the game's "
               "palette is taken once, and the entries after it move up";
    };
    test_png more = swatch_png(17, 16, too_many, false);
    // Colours 256 to 271, which the test colours lack, by changing the blue.
    for (size_t n = 256; n < 272; ++n)
        more.samples[3 * n + 2] = static_cast<uint16_t>(n - 256 + 1);
    const swatch_case cases[] = {
        {"six pixels, four colours", six, sheet_status::ok, "", expected, pixel_order(4)},
        {"a 16 x 16 swatch", swatch_png(16, 16, all, false), sheet_status::ok, "", reversed},
        {"16 x 16 cells, a colour repeated", cell_swatch_png(16, 1, repeating), sheet_status::ok, "", repeated},
        {"16 x 16 cells of 3 x 3", cell_swatch_png(16, 3, repeating), sheet_status::ok, "", repeated},
        {"256 x 1 cells", cell_swatch_png(256, 1, repeating), sheet_status::ok, "", repeated},
        {"1 x 256 cells of 2 x 2", cell_swatch_png(1, 2, repeating), sheet_status::ok, "", repeated},
        {"16-bit greys", grey, sheet_status::ok, "", greys, pixel_order(2)},
        {"cells not of one colour", uneven, sheet_status::ok, "", {}, pixel_order(256)},
        {"too many colours",
         more,
         sheet_status::bad_input,
         "it is a PNG picture without a palette (PLTE), read as a swatch of its pixels' colours, but they are 272, "
         "more than the 256 of a palette",
         {}},
    };
    for (const swatch_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_palette read;
        sheet_result result;
        std::vector<std::string> warnings;
        read_palette_png(c.picture, read, result, warnings);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        if (c.status == sheet_status::ok && c.palette.rgb != sheet_palette().rgb) {
            EXPECT_EQ(read.rgb, c.palette.rgb);
        }
    }

    // A picture too large to be a swatch is refused from its header alone.
    std::string huge = png_file_bytes(six);
    const std::string size = bytes_of({0, 0, 0x10, 0, 0, 0, 0x10, 1});
    huge.replace(16, 8, size);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(huge.data() + 12), 17));
    huge.replace(29, 4, bytes_of({int(crc >> 24), int(crc >> 16 & 0xff), int(crc >> 8 & 0xff), int(crc & 0xff)}));
    png_dir file;
    write_file(file.path, huge);
    sheet_palette read;
    sheet_result result;
    EXPECT_TRUE(read_png_palette(file.path, read, result));
    EXPECT_EQ(result.status, sheet_status::bad_input);
    EXPECT_EQ(result.reason, "it is 4096 x 4097 pixels, more than a palette picture may have (16777216)");
}

TEST(png_palette, warns_of_an_indexed_swatch_in_another_order_than_its_palette)
{
    const sheet_palette colours = test_colours();
    std::vector<size_t> all(256);
    for (size_t n = 0; n < all.size(); ++n)
        all[n] = 255 - n;
    struct order_case {
        const char *what;
        test_png picture;
        std::vector<std::string> warnings;
    };
    char first[8];
    char pixel[8];
    std::snprintf(first, sizeof first, "#%02x%02x%02x", colours.rgb[0], colours.rgb[1], colours.rgb[2]);
    std::snprintf(pixel, sizeof pixel, "#%02x%02x%02x", colours.rgb[765], colours.rgb[766], colours.rgb[767]);
    std::vector<size_t> in_order(256);
    for (size_t n = 0; n < in_order.size(); ++n)
        in_order[n] = n;
    const order_case cases[] = {
        {"every entry, in reverse",
         swatch_png(16, 16, all, true),
         {"its pixels show the colours of its palette (PLTE) in another order than the palette holds them; the "
          "palette's order was taken, in which colour 1 is " +
          std::string(first) + ", not " + pixel +
          " as in the pixels (a PNG without a palette is read in pixel "
          "order)"}},
        {"every entry, in order", swatch_png(16, 16, in_order, true), {}},
        // A sheet shows only some of its entries: not a swatch.
        {"a few entries", swatch_png(2, 2, {9, 3, 3, 1}, true), {}},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_palette read;
        sheet_result result;
        std::vector<std::string> warnings;
        read_palette_png(c.picture, read, result, warnings);
        EXPECT_EQ(result.status, sheet_status::ok);
        EXPECT_EQ(read.rgb, colours.rgb);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Only an indexed picture whose 256 entries are the palette, and which holds
// no transparency, is one whose indices mapping by colour would keep.
TEST(png_sheet, tells_a_picture_whose_palette_is_the_one_given)
{
    const sheet_canvas canvas = striped_canvas();
    const sheet_palette palette = test_colours();
    test_png other_entry = indexed_png(canvas, palette);
    other_entry.plte[3 * 200] = static_cast<char>(other_entry.plte[3 * 200] ^ 1);
    test_png fewer_entries = indexed_png(canvas, palette);
    fewer_entries.plte.resize(3 * 255);
    for (uint16_t &index : fewer_entries.samples)
        index = static_cast<uint16_t>(std::min<uint16_t>(index, 254));
    test_png transparent = indexed_png(canvas, palette);
    transparent.trns = {0};
    struct palette_case {
        const char *what;
        std::string bytes;
        bool same;
    };
    const palette_case cases[] = {
        {"the palette", png_file_bytes(indexed_png(canvas, palette)), true},
        {"an entry of another colour", png_file_bytes(other_entry), false},
        {"255 entries", png_file_bytes(fewer_entries), false},
        {"transparency", png_file_bytes(transparent), false},
        {"RGB of the palette's colours", png_file_bytes(colour_png(canvas, palette, png_rgb, 8)), false},
        {"not a PNG", "not a picture", false},
    };
    for (const palette_case &c : cases) {
        png_dir file;
        write_file(file.path, c.bytes);
        EXPECT_EQ(png_palette_is(file.path, palette), c.same) << c.what;
    }
    png_dir none;
    EXPECT_FALSE(png_palette_is(none.path, palette));
}

} // namespace
