// SPDX-License-Identifier: MIT
// Sheets edited by real image editors, scripted, as PCX and as PNG pictures,
// and built again: GIMP in batch mode, GraphicsMagick, ImageMagick, netpbm,
// Pillow, and the PNG optimisers pngquant, optipng and pngcrush. Each edited
// sheet, built through the unpack's palette or plainly through the palette
// that the description records, must give the original bank with exactly the
// edited pixels changed. Palette files that the editors write serve as the
// unpack's palette.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#include "run_program.h"
#include "sample_bank.h"
#include "sheet_layout.h"
#include "sheet_test_helpers.h"

namespace {

// The sample palette, but entry 250 repeats the colour of entry 7, as game
// palettes do; the sample bank draws with both.
sheet_palette game_palette()
{
    sheet_palette palette = sample_palette();
    std::copy(palette.rgb.begin() + 3 * 7, palette.rgb.begin() + 3 * 8, palette.rgb.begin() + 3 * 250);
    return palette;
}

std::string palette_file(const sheet_palette &palette)
{
    return '\x0c' + std::string(palette.rgb.begin(), palette.rgb.end());
}

std::string colour_of(uint8_t index)
{
    const sheet_palette palette = game_palette();
    char name[8];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", palette.rgb[3 * index], palette.rgb[3 * index + 1],
                  palette.rgb[3 * index + 2]);
    return name;
}

struct edit {
    int x; // sheet position
    int y;
    uint8_t index;
};

// A pixel of image 1 (the ball) and one of image 2 (the gradient).
const std::vector<edit> edits = {{16, 16, 100}, {50, 5, 30}};

std::string magick_draw()
{
    std::string args;
    for (const edit &e : edits)
        args +=
            " -fill '" + colour_of(e.index) + "' -draw 'point " + std::to_string(e.x) + "," + std::to_string(e.y) + "'";
    return args;
}

// The sheet picture's kind, in file names and GIMP's procedure names.
std::string kind(bool png)
{
    return png ? "png" : "pcx";
}

std::string gimp_batch(const std::string &body, bool png = false)
{
    // GIMP wants a home of its own to write its settings in; it needs no
    // display (-i), brushes and the like (-d) or fonts (-f). Its PNG export
    // takes: no interlace, compression 9, and no bKGD, gAMA, oFFs, pHYs or
    // tIME chunk.
    const std::string ext = kind(png);
    return "HOME=\"$PWD/gimp-home\" && mkdir -p \"$HOME\" && export HOME && unset XDG_CONFIG_HOME XDG_CACHE_HOME "
           "XDG_DATA_HOME && gimp -i -d -f -b '(let* ((image (car "
           "(file-" +
           ext + "-load RUN-NONINTERACTIVE \"sprites." + ext + "\" \"sprites." + ext +
           "\"))) (drawable (car "
           "(gimp-image-get-active-drawable image)))) " +
           body + " (file-" + ext +
           "-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) "
           "\"edited." +
           ext + "\" \"edited." + ext + "\"" + (png ? " 0 9 0 0 0 0 0" : "") +
           "))' -b '(gimp-quit 0)' && rm -rf \"$HOME\"";
}

std::string gimp_set_indices()
{
    std::string body;
    for (const edit &e : edits)
        body += "(gimp-drawable-set-pixel drawable " + std::to_string(e.x) + " " + std::to_string(e.y) + " 1 #(" +
                std::to_string(e.index) + ")) ";
    return body;
}

std::string gimp_set_colours(bool back_to_indexed = true)
{
    const sheet_palette palette = game_palette();
    std::string body = "(gimp-image-convert-rgb image) (set! drawable (car (gimp-image-get-active-drawable image))) ";
    for (const edit &e : edits)
        body += "(gimp-drawable-set-pixel drawable " + std::to_string(e.x) + " " + std::to_string(e.y) + " 3 #(" +
                std::to_string(palette.rgb[3 * e.index]) + " " + std::to_string(palette.rgb[3 * e.index + 1]) + " " +
                std::to_string(palette.rgb[3 * e.index + 2]) + ")) ";
    if (!back_to_indexed)
        return body;
    return body +
           "(gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE FALSE \"\")";
}

std::string pillow(const std::string &body, bool png = false)
{
    const std::string ext = kind(png);
    return std::string(DEBIAN_PYTHON3) + " -c 'from PIL import Image\nim = Image.open(\"sprites." + ext + "\")\n" +
           body + "\nim.save(\"edited." + ext + "\")'";
}

// Sets the pixels of `edits`: as indices, as RGB colours, as opaque RGBA
// colours, or as indices of the palette in reverse order.
enum class pillow_mode { indices, rgb, rgba, reversed_indices };

std::string pillow_put(pillow_mode mode)
{
    const sheet_palette palette = game_palette();
    std::string body;
    if (mode == pillow_mode::rgb)
        body = "im = im.convert(\"RGB\")\n";
    for (const edit &e : edits) {
        std::string value = "(" + std::to_string(palette.rgb[3 * e.index]) + ", " +
                            std::to_string(palette.rgb[3 * e.index + 1]) + ", " +
                            std::to_string(palette.rgb[3 * e.index + 2]) + (mode == pillow_mode::rgba ? ", 255)" : ")");
        if (mode == pillow_mode::indices)
            value = std::to_string(e.index);
        if (mode == pillow_mode::reversed_indices)
            value = std::to_string(255 - e.index);
        body += "im.putpixel((" + std::to_string(e.x) + ", " + std::to_string(e.y) + "), " + value + ")\n";
    }
    return body;
}

// The sample bank unpacked with the game palette, beside that palette's file.
program_result unpack_sample(bool png = false)
{
    std::vector<std::string> args = {"-u", "sprites", "game.pcx"};
    if (png)
        args.push_back("--png");
    return run_in(SHEETPRESS, args,
                  {{"sprites.gob", gob_file_bytes(draw_sample_bank())}, {"game.pcx", palette_file(game_palette())}});
}

struct editor_case {
    const char *what;
    std::string script; // run by the shell beside sprites.pcx (or .png); writes edited.pcx (or .png)
    bool edited;        // the script sets the pixels of `edits`
    // The picture no longer tells entries 7 and 250 apart, so without the
    // old bank 250's pixels build as 7, the lowest index of their colour.
    bool indices_lost;
    // The picture keeps the palette and its indices, so a plain build takes
    // them as they are.
    bool palette_kept;
    bool png = false;     // the sheet is unpacked, edited and built as a PNG
    int colour_type = -1; // the edited PNG's: 2 RGB, 3 indexed, 6 RGBA
};

// The bank that the sheet should build: the sample with the edits made and,
// where the indices were lost, entry 250 drawn as 7.
gob_bank expected_bank(bool edited, bool indices_lost)
{
    gob_bank bank = draw_sample_bank();
    const std::vector<sheet_placement> places = lay_out_sheet(bank).placements;
    for (const sheet_placement &place : places) {
        const size_t i = static_cast<size_t>(place.index);
        for (const edit &e : edits) {
            const int k = e.x - place.x;
            const int r = e.y - place.y;
            if (edited && k >= 0 && r >= 0 && k < bank.width[i] && r < bank.height[i])
                bank.pixels[i][static_cast<size_t>(r * bank.width[i] + k)] = e.index;
        }
        for (uint8_t &index : bank.pixels[i])
            if (indices_lost && index == 250)
                index = 7;
    }
    return bank;
}

// The files of the unpacked sample sheet after the editor's script ran, the
// edited picture in the sheet picture's place.
file_map edit_sample_sheet(const editor_case &c)
{
    const std::string picture = "sprites." + kind(c.png);
    const std::string edited_picture = "edited." + kind(c.png);
    program_result unpack = unpack_sample(c.png);
    EXPECT_EQ(unpack.status, 0);
    file_map sheet = unpack.files;
    EXPECT_EQ(sheet.count(picture), 1u);
    program_result editor = run_in("/bin/sh", {"-c", c.script}, sheet, 300);
    EXPECT_FALSE(editor.timed_out);
    EXPECT_EQ(editor.status, 0) << editor.err;
    EXPECT_EQ(editor.files.count(edited_picture), 1u) << editor.err;
    sheet[picture] = editor.files[edited_picture];
    return sheet;
}

// The line after those of the colours whose pixels the old bank settled.
const std::string settled_fix = "an index that the old bank settled is stale where a pixel was repainted from one such "
                                "entry to another: save the sheet indexed, or give those entries distinct colours\n";

const std::string mapped_back = "its palette is not the one recorded in sprites.txt; each colour was mapped back to "
                                "its index there\n";

void expect_edited_sheet_builds(const editor_case &c)
{
    SCOPED_TRACE(c.what);
    const std::string picture = "sprites." + kind(c.png);
    const file_map with_old_bank = edit_sample_sheet(c);
    ASSERT_EQ(with_old_bank.at("sprites.gob"), gob_file_bytes(draw_sample_bank()));
    if (c.png) {
        ASSERT_GT(with_old_bank.at(picture).size(), 25u);
        EXPECT_EQ(with_old_bank.at(picture)[25], c.colour_type);
    }
    file_map edited = with_old_bank;
    edited.erase("sprites.gob");
    const std::string drawn = gob_file_bytes(expected_bank(c.edited, false));
    const gob_bank lost = expected_bank(c.edited, c.indices_lost);
    std::vector<std::string> args = {"-p", "game.pcx", "sprites"};
    std::vector<std::string> plain_args = {"sprites"};
    if (c.png) {
        args.push_back("--png");
        plain_args.push_back("--png");
    }

    // Through the palette without the old bank: where the indices were lost,
    // the lowest of the two entries, and the build says so.
    program_result build = run_in(SHEETPRESS, args, edited);
    size_t sevens = 0;
    for (const std::vector<uint8_t> &pixels : lost.pixels)
        sevens += static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 7));
    const std::string shared = "Warning: " + picture + ": the colour " + colour_of(7) +
                               " stands at entries 7 and 250 of the palette game.pcx; its " + std::to_string(sevens) +
                               " pixels in the images became index 7\n";
    EXPECT_EQ(build.out, "sprites.gob build\n" + (c.indices_lost ? shared : ""));
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.files["sprites.gob"], gob_file_bytes(lost));

    // Beside the old bank, through the palette or plainly, exactly what was
    // drawn; where the indices were lost, the build says that the old bank
    // settled every pixel of 7 and 250, as it would wrongly have one
    // repainted from one of them to the other.
    size_t drawn_sevens = 0;
    size_t drawn_250s = 0;
    for (const std::vector<uint8_t> &pixels : expected_bank(c.edited, false).pixels) {
        drawn_sevens += static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 7));
        drawn_250s += static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 250));
    }
    const auto settled = [&](const std::string &palette) {
        if (!c.indices_lost)
            return std::string();
        return "Warning: " + picture + ": the colour " + colour_of(7) + " stands at entries 7 and 250 of the palette " +
               palette + "; its " + std::to_string(drawn_sevens + drawn_250s) +
               " pixels in the images took the old bank's index at their place (7 for " + std::to_string(drawn_sevens) +
               ", 250 for " + std::to_string(drawn_250s) + ")\nWarning: " + picture + ": " + settled_fix;
    };
    build = run_in(SHEETPRESS, args, with_old_bank);
    EXPECT_EQ(build.out, "sprites.gob build\n" + settled("game.pcx"));
    EXPECT_EQ(build.files["sprites.gob"], drawn);
    const std::string plain_out = (c.palette_kept ? "" : picture + ": " + mapped_back) + "sprites.gob build\n";
    build = run_in(SHEETPRESS, plain_args, with_old_bank);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, plain_out + settled("recorded in sprites.txt"));
    EXPECT_EQ(build.files["sprites.gob"], drawn);

    // Plainly without it, what was drawn, or a refusal where nothing tells
    // 7 and 250 apart.
    build = run_in(SHEETPRESS, plain_args, edited);
    if (!c.indices_lost) {
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, plain_out);
        EXPECT_EQ(build.files["sprites.gob"], drawn);
        return;
    }
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out.rfind("boingle-sheetpress: " + picture + ": bad sheet picture: image ", 0), 0u) << build.out;
    // A picture with transparency names the opacity too.
    EXPECT_NE(build.out.find(": the colour " + colour_of(7)), std::string::npos) << build.out;
    EXPECT_NE(build.out.find(" stands at entries 7 and 250 of the palette recorded in sprites.txt\n"
                             "neither the picture nor the old bank tells which\n"),
              std::string::npos)
        << build.out;
    EXPECT_EQ(build.files.count("sprites.gob"), 0u);
}

TEST(image_editors, edited_sheets_build_the_bank_that_was_drawn)
{
    const editor_case cases[] = {
        {"GIMP, indexed, pixels set", gimp_batch(gimp_set_indices()), true, false, true},
        {"GIMP, loaded and exported", gimp_batch(""), false, false, true},
        {"GIMP, to RGB, pixels set, back to indexed", gimp_batch(gimp_set_colours()), true, true, false},
        {"GraphicsMagick, points drawn", "gm convert sprites.pcx" + magick_draw() + " edited.pcx", true, true, false},
        {"GraphicsMagick, points drawn, -type Palette",
         "gm convert sprites.pcx" + magick_draw() + " -type Palette edited.pcx", true, true, false},
        {"GraphicsMagick, re-saved", "gm convert sprites.pcx edited.pcx", false, false, true},
        {"ImageMagick, points drawn", std::string(CONVERT) + " sprites.pcx" + magick_draw() + " PCX:edited.pcx", true,
         true, false},
        {"ImageMagick, points drawn, -type Palette",
         std::string(CONVERT) + " sprites.pcx" + magick_draw() + " -type Palette PCX:edited.pcx", true, true, false},
        {"ImageMagick, re-saved", std::string(CONVERT) + " sprites.pcx PCX:edited.pcx", false, false, true},
        {"netpbm, 8-bit", "pcxtoppm sprites.pcx | ppmtopcx -8bit > edited.pcx", false, true, false},
        {"netpbm, 24-bit", "pcxtoppm sprites.pcx | ppmtopcx -24bit > edited.pcx", false, true, false},
        {"Pillow, mode P, pixels put", pillow(pillow_put(pillow_mode::indices)), true, false, true},
        {"Pillow, converted to RGB, pixels put", pillow(pillow_put(pillow_mode::rgb)), true, true, false},
        {"Pillow, re-saved", pillow(""), false, false, true},
    };

    for (const editor_case &c : cases)
        expect_edited_sheet_builds(c);
}

TEST(image_editors, edited_png_sheets_build_the_bank_that_was_drawn)
{
    // Every pixel of index 0, the background, made transparent in a colour
    // of its own, as a sheet with a transparent background is saved.
    const std::string transparent_background =
        "p = im\nim = im.convert(\"RGBA\")\nim.putdata([(9, 9, 9, 0) if i == 0 else c for i, c in "
        "zip(p.getdata(), im.getdata())])\n";
    const std::string convert = CONVERT;
    const editor_case cases[] = {
        {"GIMP, indexed PNG, pixels set", gimp_batch(gimp_set_indices(), true), true, false, true, true, 3},
        {"GIMP, to RGB, pixels set, RGB PNG", gimp_batch(gimp_set_colours(false), true), true, true, false, true, 2},
        {"GIMP, to RGB, pixels set, back to indexed", gimp_batch(gimp_set_colours(), true), true, true, false, true, 3},
        {"GraphicsMagick, points drawn, PNG8", "gm convert sprites.png" + magick_draw() + " PNG8:edited.png", true,
         true, false, true, 3},
        {"GraphicsMagick, points drawn, RGB", "gm convert sprites.png" + magick_draw() + " PNG24:edited.png", true,
         true, false, true, 2},
        {"ImageMagick, points drawn, PNG8", convert + " sprites.png" + magick_draw() + " PNG8:edited.png", true, true,
         false, true, 3},
        {"ImageMagick, points drawn, RGB", convert + " sprites.png" + magick_draw() + " PNG24:edited.png", true, true,
         false, true, 2},
        {"ImageMagick, -strip", convert + " sprites.png -strip edited.png", false, true, false, true, 3},
        {"netpbm, pnmtopng", "pngtopnm sprites.png | pnmtopng > edited.png", false, true, false, true, 3},
        {"Pillow, mode P, palette reversed, pixels put",
         pillow("im = im.remap_palette(list(range(255, -1, -1)))\n" + pillow_put(pillow_mode::reversed_indices), true),
         true, true, false, true, 3},
        {"Pillow, RGBA, transparent background, pixels put",
         pillow(transparent_background + pillow_put(pillow_mode::rgba), true), true, true, false, true, 6},
        // Optimisers: a palette rebuilt from the colours in use, or kept
        // and cut after the last entry in use.
        {"pngquant", "pngquant --force --output edited.png 256 sprites.png", false, true, false, true, 3},
        {"optipng", "optipng -quiet -out edited.png sprites.png", false, false, true, true, 3},
        {"pngcrush -reduce", "pngcrush -q -reduce sprites.png edited.png", false, false, true, true, 3},
        // An RGBA sheet, which only -p built, that optipng turns into a
        // palette with a transparency chunk.
        {"Pillow, RGBA, transparent background, then optipng",
         pillow(transparent_background + pillow_put(pillow_mode::rgba), true) +
             " && mv edited.png rgba.png && optipng -quiet -out edited.png rgba.png",
         true, true, false, true, 3},
    };
    for (const editor_case &c : cases)
        expect_edited_sheet_builds(c);
}

TEST(image_editors, a_partly_transparent_pixel_of_an_image_is_refused)
{
    program_result unpack = unpack_sample(true);
    ASSERT_EQ(unpack.status, 0);
    file_map sheet = unpack.files;
    sheet["sprites.gob"] = "an older bank";
    const std::string script = pillow("im = im.convert(\"RGBA\")\nim.putpixel((16, 16), (1, 2, 3, 200))\n", true);
    program_result editor = run_in("/bin/sh", {"-c", script}, sheet);
    ASSERT_EQ(editor.status, 0) << editor.err;
    sheet["sprites.png"] = editor.files.at("edited.png");
    program_result build = run_in(SHEETPRESS, {"--png", "-p", "game.pcx", "sprites"}, sheet);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "boingle-sheetpress: sprites.png: bad sheet picture: image 1: the colour #010203c8 at 16, 16 "
                         "is not in the palette game.pcx\n"
                         "--nearest maps each colour that the palette lacks to its nearest entry\n");
    EXPECT_EQ(build.files.at("sprites.gob"), "an older bank");
}

// Sheets of few colours, which editors save with fewer bits per pixel.
TEST(image_editors, few_colour_sheets_build_the_same_bank)
{
    // Black at entry 0, which fills the sheet around the images, and white at 200.
    sheet_palette palette = game_palette();
    std::fill(palette.rgb.begin(), palette.rgb.begin() + 3, 0);
    std::fill(palette.rgb.begin() + 600, palette.rgb.begin() + 603, 255);
    const gob_bank black_and_white = make_bank({{5, 2, 1, 1, {200, 0, 200, 200, 0, 0, 200, 0, 0, 200}}});
    const gob_bank four = make_bank({{6, 1, 0, 0, {0, 40, 80, 40, 120, 0}}});
    std::vector<uint8_t> some(15);
    for (size_t k = 0; k < some.size(); ++k)
        some[k] = static_cast<uint8_t>(10 + k * 16);
    const gob_bank sixteen = make_bank({{15, 1, 2, 3, some}});

    struct few_case {
        const char *what;
        const gob_bank &bank;
        std::string script; // run beside sprites.pcx; writes edited.pcx
        int bits_per_pixel;
        int planes;
    };
    const few_case cases[] = {
        {"ImageMagick, black and white", black_and_white, std::string(CONVERT) + " sprites.pcx PCX:edited.pcx", 1, 1},
        {"netpbm, black and white", black_and_white, "pcxtoppm sprites.pcx | ppmtopcx > edited.pcx", 1, 1},
        {"Pillow, black and white in mode 1", black_and_white,
         pillow("im = im.convert(\"1\", dither=Image.Dither.NONE)"), 1, 1},
        {"netpbm, four colours", four, "pcxtoppm sprites.pcx | ppmtopcx > edited.pcx", 1, 2},
        {"netpbm, sixteen colours", sixteen, "pcxtoppm sprites.pcx | ppmtopcx > edited.pcx", 1, 4},
        {"netpbm, sixteen colours packed", sixteen, "pcxtoppm sprites.pcx | ppmtopcx -packed > edited.pcx", 4, 1},
    };
    for (const few_case &c : cases) {
        SCOPED_TRACE(c.what);
        program_result unpack = run_in(SHEETPRESS, {"-u", "sprites", "game.pcx"},
                                       {{"sprites.gob", gob_file_bytes(c.bank)}, {"game.pcx", palette_file(palette)}});
        ASSERT_EQ(unpack.status, 0);
        program_result editor = run_in("/bin/sh", {"-c", c.script}, unpack.files);
        ASSERT_EQ(editor.status, 0) << editor.err;
        ASSERT_EQ(editor.files.count("edited.pcx"), 1u) << editor.err;
        const std::string &edited = editor.files.at("edited.pcx");
        ASSERT_GT(edited.size(), 128u);
        EXPECT_EQ(edited[3], c.bits_per_pixel);
        EXPECT_EQ(edited[65], c.planes);

        file_map sheet = unpack.files;
        sheet.erase("sprites.gob");
        sheet["sprites.pcx"] = edited;
        program_result build = run_in(SHEETPRESS, {"-p", "game.pcx", "sprites"}, sheet);
        EXPECT_EQ(build.out, "sprites.gob build\n");
        EXPECT_EQ(build.files["sprites.gob"], unpack.files.at("sprites.gob"));
    }
}

// ImageMagick saves a sheet of six colours as a 4-bit PNG of six entries in
// an order of its own; the recorded palette maps them back.
TEST(image_editors, a_few_colour_png_that_imagemagick_strips_builds_plainly)
{
    const gob_bank six = make_bank({{6, 2, 1, 1, {0, 40, 80, 120, 160, 200, 200, 160, 120, 80, 40, 0}}});
    const std::string bank = gob_file_bytes(six);
    program_result unpack = run_in(SHEETPRESS, {"-u", "--png", "sprites", "game.pcx"},
                                   {{"sprites.gob", bank}, {"game.pcx", palette_file(game_palette())}});
    ASSERT_EQ(unpack.status, 0);
    program_result editor = run_in(CONVERT, {"sprites.png", "-strip", "sprites.png"}, unpack.files);
    ASSERT_EQ(editor.status, 0) << editor.err;
    file_map sheet = editor.files;
    sheet.erase("sprites.gob");
    sheet.erase("game.pcx");
    const std::string &png = sheet.at("sprites.png");
    ASSERT_GT(png.size(), 41u);
    EXPECT_EQ(png[24], 4);                                                     // bits per pixel
    EXPECT_EQ(png.substr(33, 8), bytes_of({0, 0, 0, 18, 'P', 'L', 'T', 'E'})); // six entries
    program_result build = run_in(SHEETPRESS, {"--png", "sprites"}, sheet);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.png: " + mapped_back + "sprites.gob build\n");
    EXPECT_EQ(build.files.at("sprites.gob"), bank);

    // A description from before the record: the indices as they are, and a warning.
    sheet["sprites.txt"] = without_palette_record(sheet.at("sprites.txt"));
    build = run_in(SHEETPRESS, {"--png", "sprites"}, sheet);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\nWarning: sprites.png: its palette (PLTE) has 6 entries, not 256, which "
                         "the unpack never writes: if an editor rebuilt the palette, these indices are not the ones "
                         "drawn, and -p PALETTE builds each pixel's index from its colour\n");
    EXPECT_NE(build.files.at("sprites.gob"), bank);
}

// GraphicsMagick rebuilds the palette of a three-colour PCX sheet: its
// indices are no longer the ones drawn. Without a recorded palette the
// build takes them as they are, and says why they may be wrong.
TEST(image_editors, a_pcx_palette_that_graphicsmagick_rebuilt_is_told)
{
    const gob_bank three = make_bank({{4, 2, 0, 0, {0, 99, 200, 99, 200, 0, 99, 200}}});
    const std::string bank = gob_file_bytes(three);
    program_result unpack = run_in(SHEETPRESS, {"-u", "--png", "sprites", "game.pcx"},
                                   {{"sprites.gob", bank}, {"game.pcx", palette_file(game_palette())}});
    ASSERT_EQ(unpack.status, 0);
    // Saved in colours, then as a palette PCX picture of its three.
    program_result editor = run_in(
        "/bin/sh", {"-c", "gm convert sprites.png PNG24:rgb.png && gm convert rgb.png -type Palette PCX:edited.pcx"},
        unpack.files);
    ASSERT_EQ(editor.status, 0) << editor.err;
    file_map sheet = unpack.files;
    sheet.erase("sprites.gob");
    sheet.erase("sprites.png");
    sheet["sprites.pcx"] = editor.files.at("edited.pcx");
    sheet["sprites.txt"] = without_palette_record(sheet.at("sprites.txt"));
    program_result build = run_in(SHEETPRESS, {"sprites"}, sheet);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\nWarning: sprites.pcx: its palette sets only its first 3 entries and "
                         "leaves the other 253 black, as an editor writes a palette that it rebuilt: if one did, "
                         "these indices are not the ones drawn, and -p PALETTE builds each pixel's index from its "
                         "colour\n");
    EXPECT_NE(build.files.at("sprites.gob"), bank);
    // Through the game's palette, as the warning says, the bank comes back.
    sheet["game.pcx"] = palette_file(game_palette());
    build = run_in(SHEETPRESS, {"-p", "game.pcx", "sprites"}, sheet);
    EXPECT_EQ(build.out, "sprites.gob build\n");
    EXPECT_EQ(build.files.at("sprites.gob"), bank);
}

// A JPEG round trip through ImageMagick leaves hardly a colour of the
// palette: --nearest builds it, and no drawn pixel becomes the transparent
// index 0.
TEST(image_editors, a_jpeg_round_trip_builds_with_nearest)
{
    program_result unpack = unpack_sample(true);
    ASSERT_EQ(unpack.status, 0);
    program_result editor = run_in("/bin/sh",
                                   {"-c", std::string(CONVERT) + " sprites.png -quality 90 sprites.jpg && " + CONVERT +
                                              " sprites.jpg PNG24:edited.png"},
                                   unpack.files);
    ASSERT_EQ(editor.status, 0) << editor.err;
    file_map sheet = unpack.files;
    sheet["sprites.png"] = editor.files.at("edited.png");
    program_result refused = run_in(SHEETPRESS, {"--png", "sprites"}, sheet);
    EXPECT_EQ(refused.status, 255);
    EXPECT_NE(refused.out.find("\n--nearest maps each colour that the palette lacks to its nearest entry\n"),
              std::string::npos)
        << refused.out;
    program_result build = run_in(SHEETPRESS, {"--png", "--nearest", "sprites"}, sheet);
    EXPECT_EQ(build.status, 0) << build.out;
    EXPECT_NE(build.out.find("Warning: sprites.png: --nearest took "), std::string::npos) << build.out;
    gob_bank built;
    ASSERT_EQ(read_gob_bytes(build.files.at("sprites.gob"), built).status, sheet_status::ok);
    const gob_bank drawn = draw_sample_bank();
    ASSERT_EQ(built.num_images, drawn.num_images);
    for (size_t i = 0; i < drawn.pixels.size(); ++i)
        for (size_t k = 0; k < drawn.pixels[i].size(); ++k)
            if (drawn.pixels[i][k] != 0) {
                ASSERT_NE(built.pixels[i][k], 0) << "image " << i + 1 << ", pixel " << k;
            }
}

// Palette files that editors write from the unpacked sheet's colours serve
// as the file it was unpacked with: GIMP's own palette format, and Pillow's
// palette as 768 raw bytes.
TEST(image_editors, palettes_that_editors_write_serve_as_the_game_palette)
{
    program_result unpack = unpack_sample();
    ASSERT_EQ(unpack.status, 0);
    const std::string gimp_palette =
        "HOME=\"$PWD/gimp-home\" && mkdir -p \"$HOME\" && export HOME && unset XDG_CONFIG_HOME XDG_CACHE_HOME "
        "XDG_DATA_HOME && gimp -i -d -f -b '(let* ((image (car (file-pcx-load RUN-NONINTERACTIVE \"sprites.pcx\" "
        "\"sprites.pcx\"))) (colours (cadr (gimp-image-get-colormap image))) (palette (car (gimp-palette-new "
        "\"game\")))) (let loop ((n 0)) (if (< n 256) (begin (gimp-palette-add-entry palette \"entry\" (list "
        "(vector-ref colours (* 3 n)) (vector-ref colours (+ 1 (* 3 n))) (vector-ref colours (+ 2 (* 3 n))))) "
        "(loop (+ n 1))))))' -b '(gimp-quit 0)' && cp \"$HOME/.config/GIMP/2.10/palettes/game.gpl\" game.gpl && "
        "rm -rf \"$HOME\"";
    const std::string pillow_palette = std::string(DEBIAN_PYTHON3) +
                                       " -c 'from PIL import Image\nopen(\"game.rgb\", \"wb\").write(bytes("
                                       "Image.open(\"sprites.pcx\").getpalette()))'";
    const std::pair<std::string, std::string> cases[] = {{gimp_palette, "game.gpl"}, {pillow_palette, "game.rgb"}};
    for (const auto &[script, name] : cases) {
        SCOPED_TRACE(name);
        program_result editor = run_in("/bin/sh", {"-c", script}, unpack.files, 300);
        ASSERT_FALSE(editor.timed_out);
        ASSERT_EQ(editor.status, 0) << editor.err;
        ASSERT_EQ(editor.files.count(name), 1u) << editor.err;
        const std::string &palette = editor.files.at(name);

        program_result again = run_in(SHEETPRESS, {"-u", "sprites", name},
                                      {{"sprites.gob", unpack.files.at("sprites.gob")}, {name, palette}});
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(again.files["sprites.pcx"], unpack.files.at("sprites.pcx"));

        file_map sheet = unpack.files;
        sheet.erase("sprites.gob");
        sheet[name] = palette;
        program_result build = run_in(SHEETPRESS, {"-p", name, "sprites"}, sheet);
        EXPECT_EQ(build.out, "sprites.gob build\n");
        EXPECT_EQ(build.files["sprites.gob"], unpack.files.at("sprites.gob"));
    }
}

TEST(image_editors, a_colour_missing_from_the_palette_is_refused_with_its_place)
{
    program_result unpack = unpack_sample();
    ASSERT_EQ(unpack.status, 0);
    file_map sheet = unpack.files;
    sheet["sprites.gob"] = "an older bank";
    // A point in image 2, and one in the gap beside it that does not matter.
    program_result editor = run_in(
        CONVERT,
        {"sprites.pcx", "-fill", "#c8a036", "-draw", "point 398,250", "-draw", "point 60,7", "PCX:sprites.pcx"}, sheet);
    ASSERT_EQ(editor.status, 0) << editor.err;
    program_result build = run_in(SHEETPRESS, {"-p", "game.pcx", "sprites"}, editor.files);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "boingle-sheetpress: sprites.pcx: bad sheet picture: image 2: the colour #c8a036 at 60, 7 is "
                         "not in the palette "
                         "game.pcx\n--nearest maps each colour that the palette lacks to its nearest entry\n");
    EXPECT_EQ(build.files.at("sprites.gob"), "an older bank");
}

} // namespace
