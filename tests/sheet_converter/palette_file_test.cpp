// SPDX-License-Identifier: MIT
#include "palette_file.h"

#include <gtest/gtest.h>

#include "run_program.h"
#include "sheet_test_helpers.h"

namespace {

// 256 entries, no two alike in a row: byte k is 255 - k % 256.
std::string test_colours()
{
    // The values start again at 255 after 256 bytes, which is not a multiple of 3, so the channels
    // shift: entry 0 is 255, 254, 253 and entry 85 is 0, 255, 254.
    std::string colours;
    for (int k = 0; k < 768; ++k)
        colours.push_back(static_cast<char>(255 - k % 256));
    return colours;
}

// The first `count` entries of the test colours, the rest black.
std::string first_colours(size_t count)
{
    // The count must not exceed 256, or the unsigned subtraction wraps. A count of 2 gives 6
    // colour bytes and 762 zeros, which is what a loader must produce for a short palette.
    return test_colours().substr(0, 3 * count) + std::string(768 - 3 * count, '\0');
}

// The first `count` test colours as text lines, each followed by `tail`.
std::string colour_lines(size_t count, const std::string &tail, const std::string &line_end = "\n")
{
    // The casts below matter where char is signed: without them the byte 255 would be written as
    // -1. The first line is "255 254 253".
    const std::string colours = test_colours();
    std::string text;
    for (size_t n = 0; n < count; ++n)
        text += std::to_string(static_cast<uint8_t>(colours[3 * n])) + " " +
                std::to_string(static_cast<uint8_t>(colours[3 * n + 1])) + " " +
                std::to_string(static_cast<uint8_t>(colours[3 * n + 2])) + tail + line_end;
    return text;
}

// The declared count and the number of colour lines agree here, so the tests that need them to
// differ write their text by hand.
std::string jasc(size_t count, const std::string &line_end = "\n")
{
    return "JASC-PAL" + line_end + "0100" + line_end + std::to_string(count) + line_end +
           colour_lines(count, "", line_end);
}

class palette_file : public ::testing::Test {
  protected:
    // This must stay above the path, whose initialiser reads it: members are initialised in the
    // order they are declared.
    temp_dir dir;
    std::string path = dir.path + "/palette";

    // Each call writes its bytes to the same path before loading, so a table of cases needs one
    // file name. The kind of palette must be told from the contents, as the name has no extension.
    sheet_result load(const std::string &bytes, sheet_palette &palette)
    {
        write_file(path, bytes);
        return load_sheet_palette(path, palette);
    }
};

TEST_F(palette_file, reads_every_kind)
{
    const std::string colours = test_colours();
    const std::string gimp_header = "GIMP Palette\nName: Game\nColumns: 16\n#\n# made by hand\n";
    // A comment that puts the byte 12 where a PCX palette's marker would be.
    std::string gimp_with_marker = gimp_header + colour_lines(2, "\tred") + "# ";
    gimp_with_marker += std::string(800, 'c') + "\n";
    // The last line ends in 800 letters and a line end, so the replaced byte is the 33rd letter
    // and stays inside the comment. The text signature has to win over the marker for this case to
    // pass.
    gimp_with_marker[gimp_with_marker.size() - 769] = '\x0c';
    struct kind_case {
        const char *what;
        std::string bytes;
        std::string palette;
    };
    // In the raw 772-byte files the two bytes after the colours are the count, high byte first: 1,
    // 0 is 256 and 0, 3 is 3. The last two bytes differ between the cases without changing the
    // result. A marker with three bytes before it also makes 772 bytes, so size alone cannot tell
    // the kinds apart. The substr in the GIMP case drops the first two lines of three, which
    // leaves the third colour to follow the blank line and the comment.
    const kind_case cases[] = {
        {"PCX: the marker 769 bytes from the end", "xyz\x0c" + colours, colours},
        {"PCX: the marker and palette alone", '\x0c' + colours, colours},
        {"PCX: a 772-byte file with the marker", "abc\x0c" + colours, colours},
        {"raw, 768 bytes", colours, colours},
        {"raw, 772 bytes, 256 colours", colours + bytes_of({1, 0, 0xff, 0xff}), colours},
        {"raw, 772 bytes, 3 colours", colours + bytes_of({0, 3, 0, 1}), first_colours(3)},
        {"JASC-PAL, 256 colours", jasc(256), colours},
        {"JASC-PAL, 2 colours, CR LF, spaces and a blank line at the end",
         "JASC-PAL\r\n0100\r\n 2\r\n" + colour_lines(2, " \t", "\r\n") + "\r\n", first_colours(2)},
        {"GIMP, names, comments, blank lines",
         gimp_header + colour_lines(2, "\tred") + "\n  # more\n" +
             colour_lines(3, "").substr(colour_lines(2, "").size()),
         first_colours(3)},
        {"GIMP, 256 colours, no header lines", "GIMP Palette\r\n" + colour_lines(256, "", "\r\n"), colours},
        {"GIMP with the byte 12 769 bytes from the end", gimp_with_marker, first_colours(2)},
    };
    for (const kind_case &c : cases) {
        sheet_palette palette;
        // Filling with 7 first shows that the loader itself writes the black entries after a short
        // palette, and does not rely on what the caller's palette held.
        palette.rgb.fill(7);
        const sheet_result result = load(c.bytes, palette);
        ASSERT_EQ(result.status, sheet_status::ok) << c.what << ": " << result.reason;
        EXPECT_EQ(std::string(palette.rgb.begin(), palette.rgb.end()), c.palette) << c.what;
    }
}

TEST_F(palette_file, refuses_damaged_palettes_and_other_files)
{
    const std::string colours = test_colours();
    const std::string kinds = "it is not a palette file of a kind that is read\n"
                              "those are a file that ends in a 256-colour PCX palette, a PNG picture,\n"
                              "a JASC-PAL or GIMP palette, or 768 bytes of red, green, blue (772 with a colour count)";
    const std::string colour_line = "a colour line is three whole numbers from 0 to 255: red, green, blue";
    const std::string gimp_colour_line = colour_line + ", then maybe a name";
    std::string gimp_too_many = "GIMP Palette\n" + colour_lines(256, "") + "0 0 0\n";
    const std::pair<std::string, std::string> cases[] = {
        {"", kinds},
        {"hello\n", kinds},
        {'\x0c' + colours + "z", kinds},
        {colours.substr(1), kinds},
        {colours + bytes_of({0, 0, 0xff, 0xff}),
         "it is 772 bytes, 768 of colours and a colour count of 0, not 1 to 256"},
        {colours + bytes_of({1, 1, 0xff, 0xff}),
         "it is 772 bytes, 768 of colours and a colour count of 257, not 1 to 256"},
        {"JASC-PALETTE\n0100\n1\n1 2 3\n", "line 1: the line is not \"JASC-PAL\" alone"},
        {"JASC-PAL\n0110\n1\n1 2 3\n", "line 2: the version is not 0100"},
        {"JASC-PAL\n", "it ends before its version"},
        {"JASC-PAL\n0100", "it ends before its colour count"},
        {"JASC-PAL\n0100\n0\n", "line 3: the colour count is not a whole number from 1 to 256"},
        {"JASC-PAL\n0100\n257\n", "line 3: the colour count is not a whole number from 1 to 256"},
        {"JASC-PAL\n0100\n3 colours\n", "line 3: the colour count is not a whole number from 1 to 256"},
        {"JASC-PAL\n0100\n-1\n", "line 3: the colour count is not a whole number from 1 to 256"},
        {"JASC-PAL\n0100\n2\n1 2 3\n", "it ends after 1 of its 2 colours"},
        {"JASC-PAL\n0100\n2\n1 2 3\n1 2 256\n", "line 5: " + colour_line},
        {"JASC-PAL\n0100\n2\n1 2 3\n1 2\n", "line 5: " + colour_line},
        {"JASC-PAL\n0100\n2\n1 2 3\n1 2 3 4\n", "line 5: " + colour_line},
        {"JASC-PAL\n0100\n1\n1 2 +3\n", "line 4: " + colour_line},
        {"JASC-PAL\n0100\n1\n1 2 3\n4 5 6\n", "line 5: there is more after its 1 colours"},
        {"JASC-PAL\n0100\n1\n1 2 3" + std::string(1022, ' ') + "\n", "line 4: the line is longer than 1024 characters"},
        {"GIMP Palette\n", "it holds no colours"},
        {"GIMP Palette\nName: empty\n# nothing\n", "it holds no colours"},
        {"GIMP Palette v2\n1 2 3\n", "line 1: the line is not \"GIMP Palette\" alone"},
        {"GIMP Palette\n1 2 3\nName: late\n", "line 3: " + gimp_colour_line},
        {"GIMP Palette\n1 2 3red\n", "line 2: " + gimp_colour_line},
        {"GIMP Palette\n1 2 999\n", "line 2: " + gimp_colour_line},
        {"GIMP Palette\n1,2,3\n", "line 2: " + gimp_colour_line},
        {gimp_too_many, "line 258: it holds more than 256 colours"},
        // Read first for its signature, whatever its end holds.
        {"\x89PNG\r\n\x1a\n" + std::string(1000, '\x0c'),
         "libpng finds it damaged: [0C][0C][0C][0C]: invalid chunk type"},
    };
    for (const auto &[bytes, reason] : cases) {
        sheet_palette palette;
        const sheet_result result = load(bytes, palette);
        EXPECT_EQ(result.status, sheet_status::bad_input) << bytes.substr(0, 40);
        EXPECT_EQ(result.reason, reason) << bytes.substr(0, 40);
    }
}

TEST_F(palette_file, reports_files_it_cannot_open_or_read)
{
    sheet_palette palette;
    sheet_result result = load_sheet_palette(dir.path + "/missing.pcx", palette);
    EXPECT_EQ(result.status, sheet_status::cannot_open);
    EXPECT_EQ(result.reason, "No such file or directory");
    result = load_sheet_palette(dir.path, palette);
    EXPECT_EQ(result.status, sheet_status::cannot_open);
    EXPECT_EQ(result.reason, "it is a directory, not a regular file");
}

} // namespace
