// SPDX-License-Identifier: MIT
// Sheet pictures opened and saved by ImageMagick, as an image editor would.
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "run_program.h"
#include "sample_bank.h"
#include "sheet_test_helpers.h"

namespace {

// The sample bank unpacked with a palette of 256 different colours.
file_map sample_sheet(bool png = false)
{
    const sheet_palette palette = sample_palette();
    std::vector<std::string> args = {"-u", "sprites", "colours.pcx"};
    if (png)
        args.push_back("--png");
    // The second input is a palette file with no picture: the marker byte 12, then 768 bytes of
    // colour, which puts the marker 769 bytes from the end, where a PCX palette has it.
    program_result unpack = run_in(SHEETPRESS, args,
                                   {{"sprites.gob", gob_file_bytes(draw_sample_bank())},
                                    {"colours.pcx", '\x0c' + std::string(palette.rgb.begin(), palette.rgb.end())}});
    // A fatal ASSERT does not compile in a function that returns a value, so a failed unpack is
    // recorded here and the files are still returned.
    EXPECT_EQ(unpack.status, 0);
    // The returned map holds the inputs too. The palette goes, but sprites.gob stays, because the
    // resave test compares its build with it.
    unpack.files.erase("colours.pcx");
    return unpack.files;
}

// ImageMagick's reading of the sheet picture, PCX or PNG, against the canvas
// that the PCX picture holds.
void expect_imagemagick_reads_the_sheet(const std::string &picture, const file_map &sheet)
{
    SCOPED_TRACE(picture);
    sheet_canvas canvas;
    {
        temp_dir dir;
        // The canvas comes from the PCX picture even when the PNG is checked, so both formats are
        // held against the same bytes.
        write_file(dir.path + "/sprites.pcx", sample_sheet().at("sprites.pcx"));
        // ASSERT leaves this helper but not the test that called it, so a failure with one picture
        // does not keep the next from being checked.
        ASSERT_EQ(read_sheet_picture(dir.path + "/sprites.pcx", canvas).status, sheet_status::ok);
    }
    const sheet_palette palette = sample_palette();

    program_result identify = run_in(IDENTIFY, {"-verbose", picture}, sheet);
    ASSERT_EQ(identify.status, 0) << identify.err;
    EXPECT_NE(identify.out.find("Geometry: 400x256+0+0"), std::string::npos);
    EXPECT_NE(identify.out.find("Type: Palette"), std::string::npos);
    const size_t colormap = identify.out.find("Colormap entries: 256\n  Colormap:\n");
    ASSERT_NE(colormap, std::string::npos);
    // The search starts at the entry count, and 10 is the length of "Colormap:\n", so the stream
    // begins at the line of entry 0.
    std::istringstream entries(identify.out.substr(identify.out.find("Colormap:\n", colormap) + 10));
    for (int n = 0; n < 256; ++n) {
        std::string line;
        std::getline(entries, line);
        int index = -1, r = -1, g = -1, b = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), " %d: (%d,%d,%d)", &index, &r, &g, &b), 4) << line;
        EXPECT_EQ(index, n);
        EXPECT_EQ(r, palette.rgb[3 * n]) << "entry " << n;
        EXPECT_EQ(g, palette.rgb[3 * n + 1]) << "entry " << n;
        EXPECT_EQ(b, palette.rgb[3 * n + 2]) << "entry " << n;
    }

    // Every colour of the palette is different, so each pixel's colour names its index.
    std::map<uint32_t, int> index_of;
    // The key packs a colour as 0xRRGGBB, so (1, 2, 3) becomes 0x010203. The pixel loop below must
    // pack its colours in the same way.
    for (int n = 0; n < 256; ++n)
        index_of[(uint32_t{palette.rgb[3 * n]} << 16) | (uint32_t{palette.rgb[3 * n + 1]} << 8) |
                 palette.rgb[3 * n + 2]] = n;
    // Two entries of one colour would overwrite each other here, and a pixel's colour could then
    // no longer prove its index.
    ASSERT_EQ(index_of.size(), 256u);
    // A depth of 8 makes the listed channels run from 0 to 255 like the palette bytes. The txt
    // format prints one pixel per line.
    program_result pixels = run_in(CONVERT, {picture, "-depth", "8", "txt:-"}, sheet);
    ASSERT_EQ(pixels.status, 0) << pixels.err;
    std::istringstream lines(pixels.out);
    std::string line;
    std::getline(lines, line); // "# ImageMagick pixel enumeration: ..."
    size_t seen = 0;
    size_t wrong = 0;
    while (std::getline(lines, line)) {
        int x = -1, y = -1, r = -1, g = -1, b = -1;
        // The pattern stops after the third channel, before any bracket, so a line that goes on
        // with an alpha value is read as well.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b), 5) << line;
        auto found = index_of.find((static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                                   static_cast<uint32_t>(b));
        ASSERT_NE(found, index_of.end()) << line;
        // The canvas is stored row by row, 400 bytes each: the pixel at 3, 2 is byte 803.
        // Mismatches are counted so that a bad picture gives one failure and not thousands.
        if (found->second != canvas.bytes[static_cast<size_t>(y * 400 + x)])
            ++wrong;
        ++seen;
    }
    // A listing cut short would leave the count of wrong pixels at 0, so the number of pixels has
    // to be checked too.
    EXPECT_EQ(seen, sheet_canvas_size);
    EXPECT_EQ(wrong, 0u);
}

TEST(imagemagick, reads_every_palette_entry_and_pixel_index_as_written)
{
    expect_imagemagick_reads_the_sheet("sprites.pcx", sample_sheet());
    expect_imagemagick_reads_the_sheet("sprites.png", sample_sheet(true));
}

TEST(imagemagick, resaved_sheet_builds_the_same_bank)
{
    file_map sheet = sample_sheet();
    const std::string original_bank = sheet.at("sprites.gob");
    program_result resave = run_in(CONVERT, {"sprites.pcx", "PCX:resaved.pcx"}, sheet);
    ASSERT_EQ(resave.status, 0) << resave.err;
    const std::string resaved = resave.files.at("resaved.pcx");
    // ImageMagick's own run-length encoding, with a palette picture header.
    EXPECT_LT(resaved.size(), sheet.at("sprites.pcx").size() / 4);
    // In a PCX header these bytes are the maker's mark, the version, run-length encoding and 8
    // bits per pixel. Byte 65, checked next, is the number of colour planes.
    EXPECT_EQ(resaved.substr(0, 4), bytes_of({10, 5, 1, 8}));
    EXPECT_EQ(resaved[65], 1);
    EXPECT_EQ(resaved.substr(resaved.size() - 768),
              sheet.at("sprites.pcx").substr(sheet.at("sprites.pcx").size() - 768));

    sheet["sprites.pcx"] = resaved;
    // With the old bank gone, the sprites.gob compared below can only come from this build.
    sheet.erase("sprites.gob");
    program_result build = run_in(SHEETPRESS, {"sprites"}, sheet);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n");
    EXPECT_EQ(build.files.at("sprites.gob"), original_bank);
}

TEST(imagemagick, one_bit_resave_of_a_black_and_white_sheet_builds_through_the_recorded_palette)
{
    // With the grey ramp, a sheet of nothing but entries 0 and 255 is pure
    // black and white, and ImageMagick saves it with 1 bit per pixel.
    const gob_bank bank = make_bank({{4, 1, 0, 0, {255, 0, 255, 255}}});
    file_map sheet = run_in(SHEETPRESS, {"-u", "sprites"}, {{"sprites.gob", gob_file_bytes(bank)}}).files;
    program_result resave = run_in(CONVERT, {"sprites.pcx", "PCX:sprites.pcx"}, sheet);
    ASSERT_EQ(resave.status, 0) << resave.err;
    ASSERT_EQ(resave.files.at("sprites.pcx")[3], 1);
    resave.files.erase("sprites.gob");
    program_result build = run_in(SHEETPRESS, {"sprites"}, resave.files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.pcx: its palette is not the one recorded in sprites.txt; each colour was mapped "
                         "back to its index there\nsprites.gob build\n");
    EXPECT_EQ(build.files.at("sprites.gob"), sheet.at("sprites.gob"));

    // A description from before the palette was recorded builds as the
    // indices are, which this picture cannot give.
    resave.files["sprites.txt"] = without_palette_record(sheet.at("sprites.txt"));
    build = run_in(SHEETPRESS, {"sprites"}, resave.files);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(
        build.out,
        "boingle-sheetpress: sprites.pcx: bad sheet picture: it has 1 bit per pixel in 1 plane, not 8 in 1 plane\n-p "
        "PALETTE builds it through the game's palette\n");
    EXPECT_EQ(build.files.count("sprites.gob"), 0u);

    // The sheet as unpacked ends in the palette it was drawn with.
    resave.files["ramp.pcx"] = sheet.at("sprites.pcx");
    build = run_in(SHEETPRESS, {"-p", "ramp.pcx", "sprites"}, resave.files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n");
    EXPECT_EQ(build.files.at("sprites.gob"), sheet.at("sprites.gob"));
}

// The sheet saved by ImageMagick as a TGA, TIFF or WebP picture, under the
// sheet's name or beside it, is named by its kind with the fix.
TEST(imagemagick, names_other_kinds_of_picture_saved_for_the_sheet)
{
    const program_result unpack =
        run_in(SHEETPRESS, {"-u", "sprites"}, {{"sprites.gob", gob_file_bytes(draw_sample_bank())}});
    ASSERT_EQ(unpack.status, 0);
    for (const std::string kind : {"tga", "tiff", "webp"}) {
        SCOPED_TRACE(kind);
        const std::string name = kind == "tga" ? "TGA" : kind == "tiff" ? "TIFF" : "WebP";
        program_result saved = run_in("/bin/sh",
                                      {"-c", std::string(CONVERT) + " sprites.pcx " + kind + ":sprites." + kind +
                                                 " && touch -d '+1 minute' sprites." + kind},
                                      unpack.files);
        ASSERT_EQ(saved.status, 0) << saved.err;
        file_map sheet = saved.files;
        // Beside the sheet, newer than it: the build warns.
        program_result beside = run_in(SHEETPRESS, {"--check", "sprites"}, sheet);
        EXPECT_EQ(beside.status, 0);
        EXPECT_EQ(beside.out, "sprites.gob build checked, nothing written\nWarning: sprites." + kind +
                                  ": it is newer than sprites.pcx, which this build read; export it as sprites.pcx to "
                                  "build from it\n");
        // Under the sheet's name.
        sheet["sprites.pcx"] = sheet.at("sprites." + kind);
        sheet.erase("sprites." + kind);
        program_result under = run_in(SHEETPRESS, {"sprites"}, sheet);
        EXPECT_EQ(under.status, 255);
        EXPECT_EQ(under.out, "boingle-sheetpress: sprites.pcx: bad sheet picture: it is a " + name +
                                 " picture, not a PCX one\nthat kind is not read: save the sheet as PCX or PNG\n");
    }
}

// A sheet that ImageMagick scaled without smoothing is refused as scaled,
// with the fix; one it shifted by a pixel builds, and the build says so.
TEST(imagemagick, names_a_scaled_or_shifted_sheet)
{
    const program_result unpack =
        run_in(SHEETPRESS, {"-u", "--png", "sprites"}, {{"sprites.gob", gob_file_bytes(draw_sample_bank())}});
    ASSERT_EQ(unpack.status, 0);
    const std::string convert = CONVERT;
    struct edit_case {
        std::string script;
        int status;
        std::string line; // the last line of the build's output
    };
    const edit_case cases[] = {
        {convert + " sprites.png -filter point -resize 200% sprites.png", 255,
         "boingle-sheetpress: sprites.png: bad sheet picture: it is 800 x 512, exactly 2 times the 400 x 256 sheet of "
         "its description\n"
         "in blocks of 2 x 2: an editor scaled it\nscale it back to 50% without smoothing\n"},
        {convert + " sprites.png -filter point -resize 300% sprites.png", 255,
         "boingle-sheetpress: sprites.png: bad sheet picture: it is 1200 x 768, exactly 3 times the 400 x 256 sheet of "
         "its description\n"
         "in blocks of 3 x 3: an editor scaled it\nscale it back to 33.3% without smoothing\n"},
        {convert + " sprites.png -roll +1+0 sprites.png", 0,
         "Warning: sprites.png: every image sits one pixel right of its record, as after a shift of the sheet: shift "
         "it back, or add 1 to each \"x:\"\n"},
        {convert + " sprites.png -roll +1+1 sprites.png", 0,
         "Warning: sprites.png: every image sits one pixel right of and below its record, as after a shift of the "
         "sheet: shift it back, or add 1 to each \"x:\" and 1 to each \"y:\"\n"},
    };
    for (const edit_case &c : cases) {
        SCOPED_TRACE(c.script);
        const program_result edited = run_in("/bin/sh", {"-c", c.script}, unpack.files);
        ASSERT_EQ(edited.status, 0) << edited.err;
        const program_result build = run_in(SHEETPRESS, {"--png", "sprites"}, edited.files);
        EXPECT_EQ(build.status, c.status);
        ASSERT_GE(build.out.size(), c.line.size());
        EXPECT_EQ(build.out.substr(build.out.size() - c.line.size()), c.line) << build.out;
    }
}

} // namespace
