// SPDX-License-Identifier: MIT
#include "sheet_picture.h"

#include <gtest/gtest.h>

#include "colour_name.h"
#include "run_program.h"
#include "sheet_test_helpers.h"

namespace {

// The 768 bytes of a 256-entry palette in which entry n is n, n, n.
std::string grey_ramp_bytes()
{
    std::string ramp;
    for (int n = 0; n < 256; ++n)
        ramp += std::string(3, static_cast<char>(n));
    return ramp;
}

// Pins the exact bytes of the file, so a change to any header field or to the encoding of plain
// pixels shows here.
TEST(write_sheet_picture, writes_an_all_zero_canvas_with_the_grey_ramp)
{
    const std::string file = picture_file_bytes(sheet_canvas{});
    // 128 bytes of header, 102400 of pixels, 1 marker byte and 768 of palette.
    ASSERT_EQ(file.size(), 103297u);
    // PCX stores 16-bit fields low byte first: 143, 1 is 399, the last column, and 144, 1 is 400.
    // The window holds the last column and row, so it ends at 399 and 255, while the resolution
    // fields after it hold 400 and 256.
    std::string header = bytes_of({10, 5, 1, 8, 0, 0, 0, 0, 143, 1, 255, 0, 144, 1, 0, 1});
    // The 48 bytes of header palette stay zero, as the colours are at the end of the file. Then
    // come a reserved byte, 1 plane, 400 bytes per line and the palette kind, and zeros fill the
    // header up to 128 bytes.
    header += std::string(48, '\0') + bytes_of({0, 1, 144, 1, 1, 0}) + std::string(58, '\0');
    EXPECT_EQ(file.substr(0, 128), header);
    // Equal neighbours are not joined into runs: each of the 102400 zeros is written as one byte
    // of its own.
    EXPECT_EQ(file.substr(128, 102400), std::string(102400, '\0'));
    // The marker 12 stands between the pixels and the 256-colour palette; a PCX reader looks for
    // it 769 bytes before the end.
    EXPECT_EQ(file[128 + 102400], 12);
    EXPECT_EQ(file.substr(128 + 102401), grey_ramp_bytes());
}

// A byte with its two top bits set, 192 or more, is a run count to a PCX reader. Such a pixel has
// to be written as a run of one, 193 and then the value, or it would swallow the byte after it.
TEST(write_sheet_picture, escapes_bytes_that_look_like_runs)
{
    sheet_canvas canvas;
    // 191 is the largest value that can stand for itself. The other three set here need an escape,
    // which makes the file 3 bytes longer than that of a zero canvas.
    canvas.bytes[0] = 191;
    canvas.bytes[1] = 192;
    canvas.bytes[2] = 255;
    canvas.bytes[102399] = 200;
    sheet_palette palette;
    palette.rgb.fill(9);
    const std::string file = picture_file_bytes(canvas, &palette);
    ASSERT_EQ(file.size(), 103297u + 3);
    EXPECT_EQ(file.substr(128, 6), bytes_of({191, 193, 192, 193, 255, 0}));
    // The pixel data is 102403 bytes long, so this takes its last two bytes, the escaped 200 of
    // the last pixel, and the marker that follows them.
    EXPECT_EQ(file.substr(128 + 102403 - 2, 3), bytes_of({193, 200, 12}));
    EXPECT_EQ(file.substr(file.size() - 768), std::string(768, '\x09'));
}

TEST(write_sheet_picture, gives_a_larger_sheet_its_size_and_even_lines)
{
    sheet_canvas canvas;
    resize_sheet_canvas(canvas, 401, 300);
    canvas.bytes[400] = 7;
    canvas.bytes[401] = 200;
    const std::string file = picture_file_bytes(canvas);
    ASSERT_EQ(file.size(), 128u + 402 * 300 + 1 + 1 + 768);
    // Window 0, 0 to 400, 299; the size; 402 bytes per line.
    EXPECT_EQ(file.substr(4, 12), bytes_of({0, 0, 0, 0, 144, 1, 43, 1, 145, 1, 44, 1}));
    EXPECT_EQ(file.substr(66, 2), bytes_of({146, 1}));
    // The line's last pixel, its padding, then the next line.
    EXPECT_EQ(file.substr(128 + 400, 5), bytes_of({7, 0, 193, 200, 0}));
}

// Gives each test its own directory and one path in it, which is written again for each case.
class picture_file : public ::testing::Test {
  protected:
    // Must be declared before path, whose initialiser reads dir.path; members are initialised in
    // the order of their declaration.
    temp_dir dir;
    std::string path = dir.path + "/sheet.pcx";

    sheet_result read(const std::string &bytes, sheet_canvas &canvas)
    {
        write_file(path, bytes);
        return read_sheet_picture(path, canvas);
    }
};

TEST_F(picture_file, reads_a_picture_of_any_size_a_sheet_may_have)
{
    for (const auto &[width, height] : {std::pair<int32_t, int32_t>{1, 1}, {401, 3}, {2002, 256}, {16384, 2}}) {
        sheet_canvas canvas;
        resize_sheet_canvas(canvas, width, height);
        for (size_t p = 0; p < canvas.bytes.size(); ++p)
            canvas.bytes[p] = static_cast<uint8_t>(p * 13 + p / static_cast<size_t>(width));
        sheet_canvas read_back;
        ASSERT_EQ(read(picture_file_bytes(canvas), read_back).status, sheet_status::ok) << width << " x " << height;
        EXPECT_EQ(read_back.width, width);
        EXPECT_EQ(read_back.height, height);
        EXPECT_TRUE(read_back.bytes == canvas.bytes) << width << " x " << height;
        // An editor's padding of a line is passed over.
        test_pcx padded_lines;
        padded_lines.bytes_per_line = width + 3;
        padded_lines.width = width;
        padded_lines.height = height;
        for (int32_t y = 0; y < height; ++y)
            padded_lines.rows.push_back(
                std::string(canvas.bytes.begin() + y * width, canvas.bytes.begin() + (y + 1) * width) + "\xc1\xc1\xc1");
        padded_lines.end_palette = std::string(768, '\0');
        sheet_canvas from_editor;
        ASSERT_EQ(read(pcx_file_bytes(padded_lines), from_editor).status, sheet_status::ok);
        EXPECT_TRUE(from_editor.bytes == canvas.bytes) << width << " x " << height;
    }
}

TEST_F(picture_file, reads_back_the_canvas_written)
{
    sheet_canvas canvas;
    // 31 is odd, so any 256 pixels in a row of the canvas take all 256 values, those that need an
    // escape among them. The i / 400 term adds a further shift per row, so rows that were swapped
    // or moved would not compare equal.
    for (size_t i = 0; i < canvas.bytes.size(); ++i)
        canvas.bytes[i] = static_cast<uint8_t>(i * 31 + i / 400);
    sheet_canvas back;
    ASSERT_EQ(read(picture_file_bytes(canvas), back).status, sheet_status::ok);
    EXPECT_EQ(back.bytes, canvas.bytes);
}

// One encoded beginning of a canvas and the bytes it must decode to.
struct run_case {
    const char *what;
    std::vector<int> pixels; // after the header; the canvas is then padded with 0 runs
    size_t at;               // where the expected bytes start on the canvas
    std::vector<int> expected;
};

// Fills the rest of a canvas of which `used` bytes are already encoded.
std::string zero_runs(size_t used)
{
    // Each pair holds at most 63 pixels, as the count has only the low six bits of its byte. After
    // 4 used bytes, 102396 are left: 1625 pairs of 255, 0 and a last one of 213, 0 for the
    // remaining 21. More than 102400 used bytes would make the subtraction wrap round.
    std::string runs;
    for (size_t left = 102400 - used; left > 0;) {
        size_t n = left < 63 ? left : 63;
        runs += bytes_of({192 | static_cast<int>(n), 0});
        left -= n;
    }
    return runs;
}

TEST_F(picture_file, decodes_runs)
{
    // An empty run still takes its value byte: 192, 7 draws nothing, and the 1 after it becomes
    // the first pixel. The third case looks from offset 62, the last of the 63 nines, to see that
    // the run ends there.
    const run_case cases[] = {
        {"three sevens", {195, 7, 1}, 0, {7, 7, 7, 1}},
        {"empty run", {192, 7, 1}, 0, {1, 0}},
        {"sixty-three nines", {255, 9, 1}, 62, {9, 1}},
        {"literal below 192", {191, 0, 5}, 0, {191, 0, 5}},
    };
    for (const run_case &c : cases) {
        // Counts the pixels that the case's bytes decode to, not the bytes themselves: 195, 7, 1
        // is three bytes but 3 + 1 = 4 pixels. The padding then fills the canvas exactly.
        size_t used = 0;
        for (size_t k = 0; k < c.pixels.size(); ++k) {
            if (c.pixels[k] >= 192) {
                used += c.pixels[k] & 63;
                // Steps over the value byte of the run, which could otherwise be taken for a pixel
                // or for another count.
                ++k;
            } else {
                ++used;
            }
        }
        sheet_canvas canvas;
        // 44 is in none of the cases, so a pixel that the reader leaves untouched cannot pass for
        // a decoded one, not even for a 0.
        canvas.bytes.assign(canvas.bytes.size(), 44);
        ASSERT_EQ(read(picture_with_pixels(bytes_of(c.pixels) + zero_runs(used)), canvas).status, sheet_status::ok)
            << c.what;
        EXPECT_EQ(std::vector<uint8_t>(canvas.bytes.begin() + static_cast<long>(c.at),
                                       canvas.bytes.begin() + static_cast<long>(c.at + c.expected.size())),
                  std::vector<uint8_t>(c.expected.begin(), c.expected.end()))
            << c.what;
    }
}

TEST_F(picture_file, runs_cross_rows_and_stop_at_the_end_of_the_canvas)
{
    // 397 single zeros, a run of five 8s over the end of row 0, then zeros up to
    // two bytes before the end, and a run of 63 that only two bytes take.
    std::string pixels = std::string(397, '\0') + bytes_of({197, 8});
    // The bytes before this decode to 402 pixels, but 404 is passed so that the padding stops two
    // short: 402 + 101996 = 102398. The last run then has 61 pixels too many, which are dropped
    // without an error, and so is the text after it.
    pixels += zero_runs(404) + bytes_of({255, 6}) + "anything after the canvas";
    sheet_canvas canvas;
    ASSERT_EQ(read(picture_with_pixels(pixels), canvas).status, sheet_status::ok);
    EXPECT_EQ(canvas.bytes[396], 0);
    for (size_t p = 397; p < 402; ++p)
        EXPECT_EQ(canvas.bytes[p], 8) << p;
    EXPECT_EQ(canvas.bytes[402], 0);
    EXPECT_EQ(canvas.bytes[102397], 0);
    EXPECT_EQ(canvas.bytes[102398], 6);
    EXPECT_EQ(canvas.bytes[102399], 6);
}

// The version byte and the two resolution fields do not decide whether a picture is the sheet, so
// files saved by other programs with 72 dots per inch are read too.
TEST_F(picture_file, accepts_other_versions_and_resolutions)
{
    std::string file = picture_file_bytes(sheet_canvas{});
    file[1] = 3;
    file[12] = 72;
    file[13] = 0;
    file[14] = 72;
    file[15] = 0;
    sheet_canvas canvas;
    EXPECT_EQ(read(file, canvas).status, sheet_status::ok);
}

TEST_F(picture_file, refuses_pictures_that_are_not_the_sheet)
{
    const std::string good = picture_file_bytes(sheet_canvas{});
    const std::string not_sheet = "it is not an 8-bit, one-plane PCX picture";
    const std::string ends_early = "the pixel data ends before the 400 x 256 picture is full";
    const std::string x_from_1 = "its window is 1, 0 to 399, 255, not from 0, 0";
    const std::string y_from_1 = "its window is 0, 1 to 399, 255, not from 0, 0";
    const std::string too_wide = "it is 16528 x 256 pixels, more than the 16384 x 16384 of a sheet";
    const std::string taller = "the pixel data ends before the 400 x 512 picture is full";
    const std::string short_lines = "its 398 bytes per line are fewer than the 400 that 400 pixels need";
    // Kinds that a build through a palette reads are named, with the way to build them.
    const std::string four_bits = "it has 4 bits per pixel in 1 plane, not 8 in 1 plane\n-p PALETTE builds it "
                                  "through the game's palette";
    const std::string three_planes = "it has 8 bits per pixel in 3 planes, not 8 in 1 plane\n-p PALETTE builds "
                                     "it through the game's palette";
    struct change {
        const char *what;
        size_t at;
        int value;
        const std::string &reason;
    };
    const change header_changes[] = {
        {"manufacturer", 0, 11, not_sheet},
        {"bits per pixel", 3, 4, four_bits},
        {"2 bits per pixel", 3, 2, not_sheet},
        {"x min", 4, 1, x_from_1},
        {"y min", 6, 1, y_from_1},
        {"x max past the largest sheet", 9, 0x40, too_wide},
        {"y max high byte", 11, 1, taller},
        {"planes", 65, 3, three_planes},
        {"2 planes", 65, 2, not_sheet},
        {"bytes per line", 66, 142, short_lines},
    };
    for (const change &c : header_changes) {
        std::string file = good;
        file[c.at] = static_cast<char>(c.value);
        sheet_canvas canvas;
        sheet_result result = read(file, canvas);
        EXPECT_EQ(result.status, sheet_status::bad_input) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
    }
    struct cut {
        const char *what;
        std::string bytes;
        const std::string &reason;
    };
    const cut cuts[] = {
        {"empty", "", not_sheet},
        {"header cut", good.substr(0, 127), not_sheet},
        {"header alone", good.substr(0, 128), ends_early},
        {"pixels cut", good.substr(0, 128 + 102399), ends_early},
        {"run marker last", good.substr(0, 128 + 50) + bytes_of({195}), ends_early},
    };
    for (const cut &c : cuts) {
        sheet_canvas canvas;
        sheet_result result = read(c.bytes, canvas);
        EXPECT_EQ(result.status, sheet_status::bad_input) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
    }
    sheet_canvas canvas;
    EXPECT_EQ(read_sheet_picture(dir.path + "/missing.pcx", canvas).status, sheet_status::cannot_open);
}

// Every line of every plane gets `extra` padding bytes.
test_pcx padded(test_pcx picture, int extra)
{
    // Kept from before the line length grows, as the rows are still cut at the old length.
    const size_t old_stride = static_cast<size_t>(picture.bytes_per_line);
    picture.bytes_per_line += extra;
    for (std::string &row : picture.rows) {
        std::string wider;
        // A row holds its planes one after another, so the padding goes behind each plane and not
        // once at the end: 3 planes of 400 bytes with 4 extra become 3 x 404 = 1212. The filler
        // 0xee is not zero, so that padding taken for pixels would show.
        for (size_t plane = 0; plane < static_cast<size_t>(picture.planes); ++plane)
            wider += row.substr(plane * old_stride, old_stride) + std::string(static_cast<size_t>(extra), '\xee');
        row = wider;
    }
    return picture;
}

TEST_F(picture_file, reads_the_kinds_of_picture_that_editors_write)
{
    sheet_canvas canvas;
    for (size_t p = 0; p < canvas.bytes.size(); ++p)
        canvas.bytes[p] = static_cast<uint8_t>(p * 7 + p / 400 * 3);
    const sheet_palette colours = test_colours();
    const std::string all(colours.rgb.begin(), colours.rgb.end());
    const std::string ega = all.substr(3 * 100, 48);
    const auto indices_below = [&canvas](int count) {
        sheet_canvas few = canvas;
        for (uint8_t &b : few.bytes)
            b = static_cast<uint8_t>(b % count);
        return few;
    };
    const sheet_canvas two = indices_below(2);
    const sheet_canvas four = indices_below(4);
    const sheet_canvas sixteen = indices_below(16);

    test_pcx indexed = truecolour_picture(canvas, colours, 3);
    indexed.planes = 1;
    for (size_t y = 0; y < 256; ++y)
        indexed.rows[y] = std::string(canvas.bytes.begin() + static_cast<long>(y * 400),
                                      canvas.bytes.begin() + static_cast<long>(y * 400 + 400));
    indexed.end_palette = all;
    test_pcx raw = padded(indexed, 2);
    raw.encoding = 0;
    test_pcx black_and_white = few_colour_picture(two, 1, 1, "");
    sheet_palette black_white_colours;
    std::fill(black_white_colours.rgb.begin() + 3, black_white_colours.rgb.begin() + 6, 255);
    sheet_palette ega_colours;
    std::copy(ega.begin(), ega.end(), ega_colours.rgb.begin());
    // A header that holds two colours, and one that holds 16 for a 1-bit
    // picture, as ImageMagick writes it: a set bit is black, a clear one white.
    const std::string two_colours = ega.substr(0, 6);
    sheet_palette white_black_colours;
    std::fill(white_black_colours.rgb.begin(), white_black_colours.rgb.begin() + 3, 255);

    struct kind_case {
        const char *what;
        test_pcx picture;
        const sheet_canvas &indices;
        const sheet_palette &palette;
        bool indexed;
    };
    const kind_case cases[] = {
        {"8 bits in 1 plane", indexed, canvas, colours, true},
        {"8 bits in 1 plane, not encoded, padded", raw, canvas, colours, true},
        {"8 bits in 3 planes", truecolour_picture(canvas, colours, 3), canvas, colours, false},
        {"8 bits in 4 planes", truecolour_picture(canvas, colours, 4), canvas, colours, false},
        {"8 bits in 3 planes, padded", padded(truecolour_picture(canvas, colours, 3), 4), canvas, colours, false},
        {"1 bit in 1 plane", few_colour_picture(two, 1, 1, two_colours), two, ega_colours, true},
        {"1 bit in 1 plane, 16 header colours", few_colour_picture(two, 1, 1, ega), two, white_black_colours, true},
        {"1 bit in 1 plane, empty header palette", black_and_white, two, black_white_colours, true},
        {"1 bit in 1 plane, padded", padded(few_colour_picture(two, 1, 1, two_colours), 2), two, ega_colours, true},
        {"1 bit in 2 planes", few_colour_picture(four, 1, 2, ega), four, ega_colours, true},
        {"1 bit in 4 planes", few_colour_picture(sixteen, 1, 4, ega), sixteen, ega_colours, true},
        {"4 bits in 1 plane", few_colour_picture(sixteen, 4, 1, ega), sixteen, ega_colours, true},
    };
    for (const kind_case &c : cases) {
        sheet_colour_picture picture;
        write_file(path, pcx_file_bytes(c.picture));
        sheet_result result = read_sheet_colour_picture(path, picture);
        ASSERT_EQ(result.status, sheet_status::ok) << c.what << ": " << result.reason;
        EXPECT_EQ(picture.indexed, c.indexed) << c.what;
        EXPECT_EQ(picture.bits_per_pixel, c.picture.bits_per_pixel) << c.what;
        EXPECT_EQ(picture.planes, c.picture.planes) << c.what;
        if (c.indexed) {
            EXPECT_EQ(picture.indices.bytes, c.indices.bytes) << c.what;
        }
        // A picture of at most 256 colours keeps them once, in its palette.
        EXPECT_TRUE(picture.rgb.empty()) << c.what;
        size_t wrong = 0;
        for (size_t p = 0; p < sheet_canvas_size; ++p)
            wrong += pixel_colour(picture, p) != colour_at(&c.palette.rgb[3 * c.indices.bytes[p]]);
        EXPECT_EQ(wrong, 0u) << c.what;
    }

    // Of more colours than a palette holds, from pixel 256 on, each its own.
    test_pcx many = truecolour_picture(canvas, colours, 3);
    std::vector<uint32_t> expected;
    for (size_t p = 0; p < sheet_canvas_size; ++p) {
        uint8_t rgb[3];
        std::copy_n(&colours.rgb[3 * size_t{canvas.bytes[p]}], 3, rgb);
        if (p >= 256 && p % 97 == 0)
            many.rows[p / 400][400 + p % 400] = static_cast<char>(rgb[1] = static_cast<uint8_t>(p % 251));
        expected.push_back(colour_at(rgb));
    }
    sheet_colour_picture picture;
    write_file(path, pcx_file_bytes(many));
    ASSERT_EQ(read_sheet_colour_picture(path, picture).status, sheet_status::ok);
    EXPECT_FALSE(picture.rgb.empty());
    size_t wrong = 0;
    for (size_t p = 0; p < sheet_canvas_size; ++p)
        wrong += pixel_colour(picture, p) != expected[p];
    EXPECT_EQ(wrong, 0u);
}

TEST_F(picture_file, refuses_pictures_of_other_kinds_and_sizes)
{
    const sheet_canvas canvas;
    const sheet_palette colours = test_colours();
    const std::string truecolour = pcx_file_bytes(truecolour_picture(canvas, colours, 3));
    const std::string one_bit = pcx_file_bytes(few_colour_picture(canvas, 1, 1, ""));
    const std::string sheet = picture_file_bytes(canvas);
    const auto changed = [](std::string file, size_t at, int value) {
        file[at] = static_cast<char>(value);
        return file;
    };
    const std::string ends_early = "the pixel data ends before the 400 x 256 picture is full";
    const std::pair<std::string, std::string> cases[] = {
        {"", "it is not a PCX picture"},
        {changed(sheet, 0, 11), "it is not a PCX picture"},
        {changed(sheet, 9, 0x40), "it is 16528 x 256 pixels, more than the 16384 x 16384 of a sheet"},
        {changed(sheet, 4, 1), "its window is 1, 0 to 399, 255, not from 0, 0"},
        {changed(one_bit, 3, 2), "it has 2 bits per pixel in 1 plane, which is not read (8 bits in 1, 3 or 4 "
                                 "planes, 1 bit in 1 to 4 planes, 4 bits in 1 plane)"},
        {changed(truecolour, 65, 2), "it has 8 bits per pixel in 2 planes, which is not read (8 bits in 1, 3 or "
                                     "4 planes, 1 bit in 1 to 4 planes, 4 bits in 1 plane)"},
        {changed(one_bit, 65, 5), "it has 1 bit per pixel in 5 planes, which is not read (8 bits in 1, 3 or 4 "
                                  "planes, 1 bit in 1 to 4 planes, 4 bits in 1 plane)"},
        {changed(truecolour, 2, 2), "its encoding field is 2, neither 1 (run-length) nor 0 (none)"},
        {changed(one_bit, 66, 49), "its 49 bytes per line are fewer than the 50 that 400 pixels need"},
        {changed(truecolour, 66, 143), "its 399 bytes per line are fewer than the 400 that 400 pixels need"},
        {sheet.substr(0, sheet.size() - 769), "it has 8 bits per pixel in 1 plane but does not end in a "
                                              "256-colour palette"},
        {truecolour.substr(0, truecolour.size() - 1), ends_early},
        {one_bit.substr(0, 200), ends_early},
    };
    for (const auto &[bytes, reason] : cases) {
        write_file(path, bytes);
        sheet_colour_picture picture;
        const sheet_result result = read_sheet_colour_picture(path, picture);
        EXPECT_EQ(result.status, sheet_status::bad_input) << reason;
        EXPECT_EQ(result.reason, reason);
    }
    sheet_colour_picture picture;
    const sheet_result missing = read_sheet_colour_picture(dir.path + "/missing.pcx", picture);
    EXPECT_EQ(missing.status, sheet_status::cannot_open);
    EXPECT_EQ(missing.reason, "No such file or directory");
}

TEST_F(picture_file, reports_write_failures)
{
    sheet_result result =
        write_to_file("/dev/full", [](FILE *out) { return write_sheet_picture(out, sheet_canvas{}, nullptr); });
    EXPECT_EQ(result.status, sheet_status::write_failed);
    EXPECT_EQ(result.reason, "No space left on device");
}

} // namespace
