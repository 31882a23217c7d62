// SPDX-License-Identifier: MIT
#include "sheet_description.h"

#include <gtest/gtest.h>

#include "run_program.h"
#include "sheet_test_helpers.h"

namespace {

// A text that must be refused and the exact message for it, without the "Parse error in" line that
// is printed before it.
struct malformed {
    std::string text;
    const char *wrong;
};

class description_file : public ::testing::Test {
  protected:
    // Declared before the path because the path's initialiser uses it.
    temp_dir dir;
    std::string path = dir.path + "/sheet.txt";
    sheet_canvas canvas;

    description_file()
    {
        // The pixel at x, y holds x + 3y modulo 256, so 7, 3 holds 16. A cut that is off by one
        // column or one row therefore gives other bytes and fails the comparison.
        for (size_t i = 0; i < canvas.bytes.size(); ++i)
            canvas.bytes[i] = static_cast<uint8_t>(i % 400 + i / 400 * 3);
    }

    // Reads the text; `printed` gets what the reader wrote on standard output.
    sheet_result read(const std::string &text, gob_bank &bank, std::string *printed = nullptr)
    {
        // Standard output is captured around the reader alone. A caller that passes no string
        // thereby states that nothing may be printed, so a stray message fails the test even when
        // the result is ok.
        write_file(path, text);
        ::testing::internal::CaptureStdout();
        sheet_result result = read_sheet_description(path, canvas, bank);
        std::string out = ::testing::internal::GetCapturedStdout();
        if (printed != nullptr)
            *printed = out;
        else
            EXPECT_EQ(out, "");
        return result;
    }

    // The text is refused with the message that the case names.
    void expect_parse_error(const malformed &c)
    {
        gob_bank bank;
        std::string printed;
        sheet_result result = read(c.text, bank, &printed);
        EXPECT_EQ(result.status, sheet_status::parse_error) << ::testing::PrintToString(c.text);
        EXPECT_EQ(printed, "Parse error in " + path + "\n" + c.wrong + "\n") << ::testing::PrintToString(c.text);
        EXPECT_EQ(result.reason, c.wrong);
    }

    // The expected pixels of a rectangle, row by row as a bank holds them. It does no bounds
    // check, so callers must stay within the 400 x 256 canvas. A width or height of 0 gives an
    // empty block.
    std::vector<uint8_t> cut(int32_t x, int32_t y, int32_t width, int32_t height) const
    {
        std::vector<uint8_t> block;
        for (int32_t r = 0; r < height; ++r)
            for (int32_t k = 0; k < width; ++k)
                block.push_back(canvas.bytes[static_cast<size_t>((y + r) * 400 + x + k)]);
        return block;
    }
};

TEST_F(description_file, writes_the_count_and_one_record_per_placement)
{
    const gob_bank bank = make_bank({{3, 2, -1, 5, {}}, {0, 4, 0, -32768, {}}, {9, 9, 1, 1, {}}});
    const auto write = [this](const gob_bank &written, const std::vector<sheet_placement> &places) {
        return write_to_file(path, [&](FILE *out) { return write_sheet_description(out, written, places); });
    };
    ASSERT_EQ(write(bank, {{0, 0, 0}, {1, 7, 0}}).status, sheet_status::ok);
    EXPECT_EQ(read_file(path), "num_images: 3\n\n"
                               "image: 1\nx: 0\ny: 0\nwidth: 3\nheight: 2\nhotspot_x: -1\nhotspot_y: 5\n\n"
                               "image: 2\nx: 7\ny: 0\nwidth: 0\nheight: 4\nhotspot_x: 0\nhotspot_y: -32768\n\n");

    ASSERT_EQ(write(make_bank({}), {}).status, sheet_status::ok);
    EXPECT_EQ(read_file(path), "num_images: 0\n\n");
    gob_bank empty;
    ASSERT_EQ(read("num_images: 0\n\n", empty).status, sheet_status::ok);
    EXPECT_EQ(empty.num_images, 0);
}

TEST_F(description_file, reads_back_what_it_wrote)
{
    const gob_bank bank = make_bank({{3, 2, -1, 5, {}}, {0, 4, 0, -32768, {}}, {9, 9, 32767, 1, {}}});
    const std::vector<sheet_placement> places = {{0, 0, 0}, {1, 11, 0}, {2, 0, 247}};
    ASSERT_EQ(write_to_file(path, [&](FILE *out) { return write_sheet_description(out, bank, places); }).status,
              sheet_status::ok);
    gob_bank back;
    ASSERT_EQ(read(read_file(path), back).status, sheet_status::ok);
    gob_bank expected = bank;
    expected.pixels = {cut(0, 0, 3, 2), {}, cut(0, 247, 9, 9)};
    expect_same_bank(expected, back);
}

TEST_F(description_file, takes_keys_in_any_order_and_any_white_space)
{
    // Image 2 comes first, at x 31 and y 8 since 0X1f is hexadecimal and 010 octal, with height -0
    // taken as 0. "note:" is unknown and skipped with its value. The keys of a record may come in
    // any order as long as "hotspot_y:" is last, because that key completes it.
    const std::string text = "  num_images:\t2 image: 2 hotspot_x: 0x10 y: 010 x: 0X1f width: 2\r\n"
                             "height: -0 note: 12 hotspot_y: +3\n"
                             // No "x:" or "y:" here: image 1 is cut where image 2 was.
                             "image: 1 width: 1 height: 2 hotspot_x: -0x8000 hotspot_y: -7";
    gob_bank bank;
    ASSERT_EQ(read(text, bank).status, sheet_status::ok);
    // The bank is in order of image number, not of appearance. Image 1 is cut at 31, 8, the
    // position carried over from image 2.
    expect_same_bank(make_bank({{1, 2, -32768, -7, cut(31, 8, 1, 2)}, {2, 0, 16, 3, {}}}), bank);
}

// A line whose first word starts with "#" is passed over, whatever it
// holds; a "#" after a word on its line is a word like any other.
TEST_F(description_file, passes_over_comment_lines)
{
    const std::string text = "# the player ball\nnum_images: 1\n\n  \t# image: 5 width: x\n"
                             "image: 1\n#\nx: 1 y: 2\nwidth: 3\n##height: 9\nheight: 2\n"
                             "hotspot_x: 0\nhotspot_y:\n# between a key and its value\n4\n#";
    gob_bank bank;
    ASSERT_EQ(read(text, bank).status, sheet_status::ok);
    expect_same_bank(make_bank({{3, 2, 0, 4, cut(1, 2, 3, 2)}}), bank);
    std::string printed;
    EXPECT_EQ(read("num_images: 0 # none\n", bank, &printed).status, sheet_status::parse_error);
    EXPECT_EQ(printed,
              "Parse error in " + path + "\nline 1: \"#\" has a value that is not a whole number within 32 bits\n");
}

TEST_F(description_file, accepts_a_second_count_after_a_zero)
{
    gob_bank bank;
    // A count of 0 declares nothing, so another may follow it. The record has no "image:" key and
    // goes to image 1, the number in force at the start.
    ASSERT_EQ(read("num_images: 0\nnum_images: 1\nwidth: 1 height: 1 hotspot_x: 0 hotspot_y: 0\n", bank).status,
              sheet_status::ok);
    EXPECT_EQ(bank.num_images, 1);
    gob_bank none;
    // Text without any words is valid and means no images; a count line is not required.
    ASSERT_EQ(read("", none).status, sheet_status::ok);
    ASSERT_EQ(read(" \n\t\n", none).status, sheet_status::ok);
    EXPECT_EQ(none.num_images, 0);
}

TEST_F(description_file, recuts_an_image_given_a_second_time)
{
    gob_bank bank;
    // The first "hotspot_y:" completes the record at x 0. The second completes it again with the
    // new x and the width, height and "hotspot_x:" given before, and its result replaces the
    // first.
    ASSERT_EQ(read("num_images: 1 width: 2 height: 1 hotspot_x: 0 hotspot_y: 0 x: 5 hotspot_y: 4", bank).status,
              sheet_status::ok);
    EXPECT_EQ(bank.pixels[0], cut(5, 0, 2, 1));
    EXPECT_EQ(bank.hotspot_y[0], 4);
}

TEST_F(description_file, refuses_descriptions_that_would_build_a_corrupt_bank)
{
    const std::string image = " width: 2 height: 2 hotspot_x: 0 hotspot_y: 0\n";
    const malformed cases[] = {
        {"num_images: 2\nnum_images: 2\n", "line 2: a second \"num_images:\" line after a count of 2"},
        {"width: 2\nnum_images: 1\n", "line 1: \"width:\" comes before any \"num_images:\" line"},
        {"image: 1\nnum_images: 1\n", "line 1: \"image:\" comes before any \"num_images:\" line"},
        {"num_images: 2\nimage: 3\n", "line 2: image 3 is not one of the 2 images declared"},
        {"num_images: 2\nimage: 0\n", "line 2: image 0 is not one of the 2 images declared"},
        {"num_images: 2\nimage: -2147483648\n", "line 2: image -2147483648 is not one of the 2 images declared"},
        {"num_images: 0\nheight: 1\n", "line 2: image 1 is not one of the 0 images declared"},
        {"num_images: -1\n", "line 1: the image count -1 is negative"},
        {"num_images: 32768\n", "line 1: the image count 32768 is more than a GOB file holds (32767)"},
        {"num_images: 1\nwidth: -1\n", "line 2: image 1: \"width:\" -1 is negative"},
        {"num_images: 3\nimage: 3 height: -5\n", "line 2: image 3: \"height:\" -5 is negative"},
        {"num_images: 1\nx: 399 width: 2 height: 1 hotspot_x: 0 hotspot_y: 0\n",
         "line 2: image 1: the 2 x 1 rectangle at 399, 0 reaches outside the 400 x 256 sheet; the records need a sheet "
         "of at least 401 x 256"},
        {"num_images: 1\ny: 250 width: 2 height: 7 hotspot_x: 0 hotspot_y: 0\n",
         "line 2: image 1: the 2 x 7 rectangle at 0, 250 reaches outside the 400 x 256 sheet; the records need a sheet "
         "of at least 400 x 257"},
        // The first rectangle outside is told, after all records are measured.
        {"num_images: 3\nx: 390 width: 20 height: 1 hotspot_x: 0 hotspot_y: 0\nimage: 2 x: 0 y: 300 width: 1 "
         "height: 1 hotspot_x: 0 hotspot_y: 0\nimage: 3 x: 0 widht: 2\n",
         "line 2: image 1: the 20 x 1 rectangle at 390, 0 reaches outside the 400 x 256 sheet; the records need a "
         "sheet "
         "of at least 410 x 301"},
        {"num_images: 1\nx: -1 width: 0 height: 0 hotspot_x: 0 hotspot_y: 0\n",
         "line 2: image 1: the 0 x 0 rectangle at -1, 0 reaches outside the 400 x 256 sheet"},
        {"num_images: 1\nwidth: 2147483647 height: 2147483647 hotspot_x: 0 hotspot_y: 0\n",
         "line 2: image 1: the 2147483647 x 2147483647 rectangle at 0, 0 reaches outside the 400 x 256 sheet"},
        {"num_images: 1\nx: 2147483647 width: 1 height: 1 hotspot_x: 0 hotspot_y: 0\n",
         "line 2: image 1: the 1 x 1 rectangle at 2147483647, 0 reaches outside the 400 x 256 sheet"},
        {"num_images: 1\nx: 12abc\n", "line 2: \"x:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\nx: 2147483648\n", "line 2: \"x:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\ny: -0x80000001\n", "line 2: \"y:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\ny: 0x\n", "line 2: \"y:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\nwidth: height: 1\n",
         "line 2: \"width:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\ncomment: here\n",
         "line 2: \"comment:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\nwidth: 1 height: 1 hotspot_y:", "line 2: \"hotspot_y:\" has no value"},
        {"num_images: 1\nhotspot_x: 32768\n", "line 2: image 1: \"hotspot_x:\" 32768 is outside -32768 to 32767"},
        {"num_images: 1\nhotspot_y: -32769\n", "line 2: image 1: \"hotspot_y:\" -32769 is outside -32768 to 32767"},
        {"num_images: 1\nwidth: 1 height: 1 hotspot_x: 0 hotspot_y: 0\nwidth: 2\n",
         "line 3: image 1: \"width:\" comes after its \"hotspot_y:\" line"},
        {"num_images: 1\nwidth: 1 height: 1 hotspot_x: 0 hotspot_y: 0\nheight: 1\n",
         "line 3: image 1: \"height:\" comes after its \"hotspot_y:\" line"},
        {std::string(1024, 'k') + " 1\n", "line 1: a word is longer than 1023 characters"},
        // Found only at the end of the file: no line to name.
        {"num_images: 1\n", "image 1 is declared but no record completes it with a \"hotspot_y:\" line"},
        {"num_images: 3\nimage: 1" + image + "image: 3" + image + "image: 2 width: 1 hotspot_x: 0\n",
         "image 2 is declared but no record completes it with a \"hotspot_y:\" line"},
    };
    for (const malformed &c : cases)
        expect_parse_error(c);
}

TEST_F(description_file, records_the_palette_after_the_images_and_reads_it_back)
{
    const gob_bank bank = make_bank({{3, 2, -1, 5, {}}});
    const sheet_palette colours = test_colours();
    ASSERT_EQ(write_to_file(path,
                            [&](FILE *out) {
                                return write_sheet_description(out, bank, {{0, 0, 0}}, &colours);
                            })
                  .status,
              sheet_status::ok);
    const std::string written = read_file(path);
    const std::string images = "num_images: 1\n\nimage: 1\nx: 0\ny: 0\nwidth: 3\nheight: 2\nhotspot_x: -1\n"
                               "hotspot_y: 5\n\n";
    ASSERT_EQ(written, images + palette_record_lines(colours));
    EXPECT_EQ(written.substr(images.size(), 20), "palette_0: 0x00ff00\n");

    gob_bank back;
    palette_record record;
    std::vector<std::string> warnings;
    ASSERT_EQ(read_sheet_description(path, canvas, back, nullptr, &warnings, &record).status, sheet_status::ok);
    EXPECT_EQ(record.entries, 256u);
    EXPECT_EQ(record.palette.rgb, colours.rgb);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // Read without a record asked for, the images are the same.
    gob_bank plain;
    ASSERT_EQ(read(written, plain).status, sheet_status::ok);
    expect_same_bank(back, plain);
    expect_same_bank(make_bank({{3, 2, -1, 5, cut(0, 0, 3, 2)}}), plain);
    sheet_palette found;
    ASSERT_TRUE(find_recorded_palette(path, found));
    EXPECT_EQ(found.rgb, colours.rgb);

    // Entries may come in any order, among the image lines too; keys like
    // them that name no entry are words like any other.
    std::string shuffled = "palette_255: 0xffffff\nnum_images: 0\n";
    for (int n = 254; n >= 0; --n)
        shuffled += "palette_" + std::to_string(n) + ": " + std::to_string(n) + "\n";
    shuffled += "palette_256: 1 palette_01: 2 Palette_3: 3\n";
    write_file(path, shuffled);
    warnings.clear();
    ASSERT_EQ(read_sheet_description(path, canvas, back, nullptr, &warnings, &record).status, sheet_status::ok);
    EXPECT_EQ(record.palette.rgb[3 * 255], 0xff);
    EXPECT_EQ(record.palette.rgb[3 * 254 + 2], 254);
    EXPECT_EQ(record.palette.rgb[3 * 254 + 1], 0);
    EXPECT_EQ(warnings.size(), 3u);
    ASSERT_TRUE(find_recorded_palette(path, found));
    EXPECT_EQ(found.rgb, record.palette.rgb);

    // No record: none is found, and nothing is missed.
    write_file(path, images);
    EXPECT_FALSE(find_recorded_palette(path, found));
    ASSERT_EQ(read_sheet_description(path, canvas, back, nullptr, nullptr, &record).status, sheet_status::ok);
    EXPECT_EQ(record.entries, 0u);
    EXPECT_FALSE(find_recorded_palette(dir.path + "/missing.txt", found));
}

TEST_F(description_file, refuses_a_damaged_palette_record)
{
    const std::string record = palette_record_lines(test_colours());
    const std::string head = "num_images: 0\n";
    const size_t entry_7 = record.find("palette_7:");
    const size_t entry_8 = record.find("palette_8:");
    const malformed cases[] = {
        {head + record + "palette_7: 0x000000\n", "line 258: \"palette_7:\" is given twice"},
        {head + record.substr(0, entry_7) + "palette_7: 0x1000000\n" + record.substr(entry_8),
         "line 9: \"palette_7:\" 16777216 is not a colour 0xRRGGBB from 0 to 0xffffff"},
        {head + record.substr(0, entry_7) + "palette_7: -1\n" + record.substr(entry_8),
         "line 9: \"palette_7:\" -1 is not a colour 0xRRGGBB from 0 to 0xffffff"},
        {head + record.substr(0, entry_7) + record.substr(entry_8),
         "the recorded palette has 255 of its 256 entries; it lacks \"palette_7:\" (remove every \"palette_\" line "
         "to build as the picture's indices are)"},
        {head + "palette_3: 0\npalette_0: 0\n",
         "the recorded palette has 2 of its 256 entries; it lacks \"palette_1:\" and 253 more (remove every "
         "\"palette_\" line to build as the picture's indices are)"},
    };
    for (const malformed &c : cases) {
        expect_parse_error(c);
        sheet_palette found;
        EXPECT_FALSE(find_recorded_palette(path, found)) << c.wrong;
    }
}

// What a person editing a description gets wrong, and what the message says.
TEST_F(description_file, says_where_an_edited_description_goes_wrong)
{
    const std::string head = "num_images: 2\n\nimage: 1\nx: 0\ny: 0\n";
    const malformed cases[] = {
        // Mistyped or missing keys would cut an image of size 0.
        {head + "widht: 40\nheight: 2\nhotspot_x: 0\nhotspot_y: 0\n",
         "line 9: image 1 has no \"width:\" line before its \"hotspot_y:\" line"},
        {head + "width: 40\nHeight: 2\nhotspot_x: 0\nhotspot_y: 0\n",
         "line 9: image 1 has no \"height:\" line before its \"hotspot_y:\" line"},
        {head + "width: 40\nheight: 2\nhotspotx: 12\nhotspot_y: 0\n",
         "line 9: image 1 has no \"hotspot_x:\" line before its \"hotspot_y:\" line"},
        {head + "width: 1 height: 1 hotspot_x: 0 hotspot_y: 0\n\nimage: 2\nheight: 1 hotspot_x: 0 hotspot_y: 0\n",
         "line 9: image 2 has no \"width:\" line before its \"hotspot_y:\" line"},
        // Lines are counted in files with CR LF line ends too, and for a value on a later line.
        {"num_images: 1\r\n\r\nimage: 2\r\n", "line 3: image 2 is not one of the 1 images declared"},
        {"num_images: 1\nwidth:\n\nfoo 1\n",
         "line 4: \"width:\" has a value that is not a whole number within 32 bits"},
        // A byte-order mark is passed over only whole and only at the start.
        {"\xEF\xBB\xBFnum_images: 1\nimage: 2\n", "line 2: image 2 is not one of the 1 images declared"},
        {"\xEF\xBBnum_images: 1\nimage: 1\n", "line 2: \"image:\" comes before any \"num_images:\" line"},
        {"num_images: 1\n\xEF\xBB\xBFx: y\n",
         "line 2: \"\\357\\273\\277x:\" has a value that is not a whole number within 32 bits"},
        // Numbers written with a leading 0 are octal.
        {"num_images: 1\ny: 08\n", "line 2: \"y:\" has a value that is not a whole number within 32 bits (a "
                                   "leading 0 makes a number octal, where 8 and 9 are not digits)"},
        {"num_images: 1\n\nx: -0129\n", "line 3: \"x:\" has a value that is not a whole number within 32 bits (a "
                                        "leading 0 makes a number octal, where 8 and 9 are not digits)"},
        {"num_images: 1\ny: 0x8g\n", "line 2: \"y:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\ny: 089abc\n", "line 2: \"y:\" has a value that is not a whole number within 32 bits"},
        // A key run together with its value, and an image described twice.
        {"num_images: 1\nwidth: 1 height: 1\nhotspot_x:-4\nhotspot_y: 0\n",
         "line 3: \"hotspot_x:-4\" looks like the key \"hotspot_x:\" joined to its value -4; write \"hotspot_x: "
         "-4\", with a space after the colon"},
        {"num_images: 1\nx=336 y: 0\n", "line 2: \"x=336\" looks like the key \"x:\" joined to its value 336; write "
                                        "\"x: 336\", with a space after the colon"},
        {"num_images:0x2\n", "line 1: \"num_images:0x2\" looks like the key \"num_images:\" joined to its value 0x2; "
                             "write \"num_images: 0x2\", with a space after the colon"},
        {"num_images: 1\nx:abc y: 0\n", "line 2: \"x:abc\" has a value that is not a whole number within 32 bits"},
        {head + "width: 1 height: 1 hotspot_x: 0 hotspot_y: 0\nimage: 2\n\nimage: 1\n",
         "line 9: image 1 is given twice: first at line 3"},
        {"num_images: 2\nwidth: 1 height: 1 hotspot_x: 0 hotspot_y: 0\nimage: 2\nimage: 1\n",
         "line 4: image 1 is given twice: first at line 2"},
        {"num_images: 2\nimage: 2\nimage: 2 width: 1\n", "line 3: image 2 is given twice: first at line 2"},
        // Words from the file never reach a terminal raw.
        {"num_images: 1\n\x1b[2Jwidth: x\n",
         "line 2: \"\\033[2Jwidth:\" has a value that is not a whole number within 32 bits"},
        {"num_images: 1\nk\\ey\a\b\x7f\xc3\xa9: x\n",
         "line 2: \"k\\\\ey\\007\\010\\177\\303\\251:\" has a value that is not a whole number within 32 bits"},
        {std::string("\xff\xfen\0u\0m\0:\0 \0"
                     "1\0\n\0",
                     16),
         "line 1: \"\\377\\376n\\000u\\000m\\000:\\000\" has a value that is not a whole number within 32 bits"},
    };
    for (const malformed &c : cases)
        expect_parse_error(c);
}

TEST_F(description_file, reads_a_description_with_a_byte_order_mark_and_reports_where_images_were_cut)
{
    gob_bank bank;
    std::vector<sheet_placement> cuts;
    // Image 1 is completed twice: first at 7, 3, carried over from image 2, and then at 9, 3 after
    // its own "x:".
    write_file(path, "\xEF\xBB\xBFnum_images: 2\nimage: 2 x: 7 y: 3 width: 2 height: 1 hotspot_x: 0 hotspot_y: 0\n"
                     "image: 1 width: 1 height: 1 hotspot_x: 0 hotspot_y: 0 x: 9 hotspot_y: 1\n");
    ASSERT_EQ(read_sheet_description(path, canvas, bank, &cuts).status, sheet_status::ok);
    EXPECT_EQ(bank.pixels[1], cut(7, 3, 2, 1));
    EXPECT_EQ(bank.pixels[0], cut(9, 3, 1, 1));
    // There is one placement for each image, in order of index, with the last cut of an image
    // standing. Neither the order in the text nor the repeated cut of image 1 shows.
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].index, 0);
    EXPECT_EQ(cuts[0].x, 9);
    EXPECT_EQ(cuts[0].y, 3);
    EXPECT_EQ(cuts[1].index, 1);
    EXPECT_EQ(cuts[1].x, 7);
    EXPECT_EQ(cuts[1].y, 3);
}

TEST_F(description_file, skips_unknown_words_up_to_the_key_length)
{
    gob_bank bank;
    // A word of 1023 characters is the longest accepted; the test of refused texts has one of
    // 1024. Keys must match in case and include the colon, so neither of the other lines sets a
    // count and the bank has no images.
    ASSERT_EQ(read(std::string(1023, 'k') + " 1\nNum_images: 4\nnum_images 5\n", bank).status, sheet_status::ok);
    EXPECT_EQ(bank.num_images, 0);
    EXPECT_EQ(read_sheet_description(dir.path + "/missing.txt", canvas, bank).status, sheet_status::cannot_open);
}

TEST_F(description_file, warns_of_what_may_not_be_meant_and_reads_the_same)
{
    struct warning_case {
        const char *what;
        std::string text;
        std::vector<std::string> warnings;
    };
    // 25 lines of a word that is not a key and a number read as octal: each
    // kind's 20th warning is followed by the count of the rest.
    std::string many_warnings = "num_images: 1\nx: 0 y: 0 width: 1 height: 1 hotspot_x: 0 hotspot_y: 0\n";
    std::vector<std::string> many_expected;
    for (int line = 3; line < 3 + 25; ++line) {
        many_warnings += "X: 1 x: 010\n";
        if (line >= 3 + 20)
            continue;
        const std::string at = "line " + std::to_string(line) + ": ";
        const std::string more = "5 more warnings like the line above are not shown";
        for (const std::string &warning :
             {at + "\"X:\" is not a key that is read, so it and its value 1 are passed over",
              at + "\"x:\" 010 is read as octal, 8"}) {
            many_expected.push_back(warning);
            if (line == 3 + 19)
                many_expected.push_back(more);
        }
    }
    const warning_case cases[] = {
        {"keys, bases and carried positions",
         "num_images: 3\n"
         "X: 336\n"
         "image: 1\nx: 010\ny: 0x10\n"
         "width: 2 height: 1 hotspot_x: 007 hotspot_y: -010\n"
         "image: 2\nwidth: 1\nheight: 1\nhotspot_x: 00\nhotspot_y: 0\n"
         "image: 3\ny: 4 Hotspot_x: 1 width: 1 height: 1 hotspot_x: 0 hotspot_y: 0 \x1b[2J: 0\n",
         {"line 2: \"X:\" is not a key that is read, so it and its value 336 are passed over",
          "line 4: \"x:\" 010 is read as octal, 8", "line 5: \"y:\" 0x10 is read as hexadecimal, 16",
          "line 6: \"hotspot_y:\" -010 is read as octal, -8",
          "line 11: image 2 has no \"x:\" line of its own; it is cut at x 8, from line 4",
          "line 11: image 2 has no \"y:\" line of its own; it is cut at y 16, from line 5",
          "line 13: \"Hotspot_x:\" is not a key that is read, so it and its value 1 are passed over",
          "line 13: image 3 has no \"x:\" line of its own; it is cut at x 8, from line 4",
          "line 13: \"\\033[2J:\" is not a key that is read, so it and its value 0 are passed over"}},
        {"no position before the first record",
         "num_images: 1 width: 1 height: 1\nhotspot_x: 0 hotspot_y: 0\n",
         {"line 2: image 1 has no \"x:\" line of its own; it is cut at x 0, as no \"x:\" line came before",
          "line 2: image 1 has no \"y:\" line of its own; it is cut at y 0, as no \"y:\" line came before"}},
        {"the written form",
         "num_images: 1\n\nimage: 1\nx: 0\ny: 0\nwidth: 0\nheight: 0\nhotspot_x: 0\nhotspot_y: 0\n",
         {}},
        {"at most 20 of a kind", many_warnings, many_expected},
        // What was found before a parse error is given too.
        {"a parse error",
         "num_images: 1\nWidth: 3 height: 1 hotspot_x: 0 hotspot_y: 0\n",
         {"line 2: \"Width:\" is not a key that is read, so it and its value 3 are passed over"}},
    };
    for (const warning_case &c : cases) {
        gob_bank quiet;
        std::string printed;
        const sheet_result quiet_result = read(c.text, quiet, &printed);
        gob_bank bank;
        std::vector<sheet_placement> cuts;
        std::vector<std::string> warnings;
        ::testing::internal::CaptureStdout();
        const sheet_result result = read_sheet_description(path, canvas, bank, &cuts, &warnings);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), printed) << c.what;
        EXPECT_EQ(warnings, c.warnings) << c.what;
        EXPECT_EQ(result.status, quiet_result.status) << c.what;
        EXPECT_EQ(result.reason, quiet_result.reason) << c.what;
        if (result.status == sheet_status::ok)
            expect_same_bank(quiet, bank);
    }
}

TEST_F(description_file, reports_write_failures)
{
    sheet_result result = write_to_file("/dev/full", [](FILE *out) {
        return write_sheet_description(out, make_bank({{1, 1, 0, 0, {}}}), {{0, 0, 0}});
    });
    EXPECT_EQ(result.status, sheet_status::write_failed);
    EXPECT_EQ(result.reason, "No space left on device");
}

TEST(parse_whole_number, reads_decimal_octal_and_hexadecimal_tokens)
{
    // The limits are reached in all three bases: 017777777777 is 2147483647 in octal. The negative
    // limit has a magnitude one greater than the positive, so -0x80000000 is accepted although
    // 0x80000000 is refused below.
    const std::pair<const char *, int32_t> good[] = {
        {"0", 0},
        {"-0", 0},
        {"+7", 7},
        {"010", 8},
        {"0x10", 16},
        {"0XfF", 255},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0x7fffffff", INT32_MAX},
        {"-0x80000000", INT32_MIN},
        {"017777777777", INT32_MAX},
    };
    for (const auto &[text, expected] : good) {
        // No case expects 12345, so a call that returns true without storing a value is caught,
        // even where the right value is 0.
        int32_t value = 12345;
        EXPECT_TRUE(parse_whole_number(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // The whole token must be a number, so a trailing space or letter refuses it. 4294967296 is 2
    // to the power 32 and would become 0 if cut to 32 bits, and the 20-digit number does not fit
    // in 64 bits either, so the range has to be checked before narrowing.
    for (const char *text : {"", "-", "+", "0x", "-0x", "09", "1e3", "12 ", "0x1g", "4294967296",
                             "99999999999999999999", "--1", "1-", "0x80000000", "2147483648"}) {
        int32_t value = 0;
        EXPECT_FALSE(parse_whole_number(text, value)) << text;
    }
}

} // namespace
