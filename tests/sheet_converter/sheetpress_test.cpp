// SPDX-License-Identifier: MIT
// Runs of the built boingle-sheetpress: arguments, exact output, exit status
// and the files left behind.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boingle_version.h"
#include "run_program.h"
#include "sample_bank.h"
#include "sheet_layout.h"
#include "sheet_png.h"
#include "sheet_test_helpers.h"
#include "sheetpress_run.h"
#include "small_tmpfs.h"
#include "test_png.h"

namespace {

// Runs the built converter on files made in memory and compares its exit status, its exact output
// and the files it leaves with what is expected. Runs that succeed are checked in the tests
// themselves, while refusals are mostly rows of failing_run tables that expect_failure runs one by
// one. Expected banks and pictures come from the converter's library called inside the test
// process, so program and library must agree byte for byte. The small bank and its description are
// shared constants and have to be changed together; tests that need a palette build their own
// palette_sheet.
const std::string usage = "Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n";

// The map keeps its keys in byte order, so expected lists must be written in that order too:
// "--help" comes before "colours.pcx", and "game.pcx" before "game/x", since '.' is 0x2E and '/'
// is 0x2F.
std::vector<std::string> names(const file_map &files)
{
    std::vector<std::string> list;
    for (const auto &entry : files)
        list.push_back(entry.first);
    return list;
}

// A 3 x 2 image and a 1 x 1 image of a value that the picture must escape.
const gob_bank small_bank = make_bank({{3, 2, -1, 5, {1, 2, 3, 4, 5, 6}}, {1, 1, 0, 0, {200}}});
const std::string small_description = "num_images: 2\n\n"
                                      "image: 1\nx: 0\ny: 0\nwidth: 3\nheight: 2\nhotspot_x: -1\nhotspot_y: 5\n\n"
                                      "image: 2\nx: 5\ny: 0\nwidth: 1\nheight: 1\nhotspot_x: 0\nhotspot_y: 0\n\n";

// The returned map still holds the sprites.gob that went in. A caller that builds from it erases
// that entry first, or the old bank could pass for a built one.
file_map unpacked(const gob_bank &bank, const std::vector<std::string> &args = {"-u", "sprites"})
{
    program_result unpack = sheetpress(args, {{"sprites.gob", gob_file_bytes(bank)}});
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.out, "");
    return unpack.files;
}

// Each malformed command line prints one line on standard error that names
// what is wrong (none where only the base name is missing), then the usage,
// and writes nothing: a typo never runs a mode.
TEST(sheetpress, refuses_a_malformed_command_line_naming_what_is_wrong)
{
    const std::string me = "boingle-sheetpress: ";
    const std::string build_extra = ": extra argument; a build takes one BASE (-p PALETTE names its palette)\n";
    const std::string not_stdin = "-: is not read as standard input here: ";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"-u"}, ""},
        {{"--png"}, ""},
        {{"-u", "--png"}, ""},
        {{"-p", "colours.pcx"}, ""},
        {{"-x", "sprites"}, me + "-x: unknown option\n"},
        {{"-U", "sprites"}, me + "-U: unknown option\n"},
        {{"-P", "colours.pcx", "sprites"}, me + "-P: unknown option\n"},
        {{"--png", "-x", "sprites"}, me + "-x: unknown option\n"},
        // Letters after -u are options of their own: -ufoo is -u -f -o -o.
        {{"-ufoo", "sprites", "colours.pcx"}, me + "-f: unknown option\n"},
        {{"-ux", "sprites"}, me + "-x: unknown option\n"},
        // A letter of 0x80 and above, shown escaped.
        {{"-\xff", "sprites"}, me + "-\\377: unknown option\n"},
        {{"-u\xffx", "sprites"}, me + "-\\377: unknown option\n"},
        {{"--pgn", "sprites"}, me + "--pgn: unknown option\n"},
        {{"--png=yes", "sprites"}, me + "--png: takes no value\n"},
        {{"sprites", "--frobnicate=1"}, me + "--frobnicate: unknown option\n"},
        {{"-p"}, me + "-p: needs a palette file after it\n"},
        {{"sprites", "-p"}, me + "-p: needs a palette file after it\n"},
        {{"sprites", "extra1", "extra2"}, me + "extra1" + build_extra},
        {{"-p", "colours.pcx", "sprites", "extra"}, me + "extra" + build_extra},
        {{"-px", "colours.pcx", "sprites"}, me + "sprites" + build_extra},
        {{"-u", "sprites", "colours.pcx", "more"},
         me + "more: extra argument; an unpack takes BASE and at most one PALETTE\n"},
        {{"sprites", "\x1b[31mX"}, me + "\\033[31mX" + build_extra},
        {{"-p", "a.pcx", "-p", "b.pcx", "sprites"}, me + "-p: given twice; a build maps through one palette\n"},
        {{"-p", "colours.pcx", "-u", "sprites"}, me + "-p: is for a build; an unpack takes its palette after BASE\n"},
        {{"-u", "--check", "sprites"}, me + "--check: checks a build; -u has nothing to check\n"},
        {{"--nearest", "-u", "sprites"}, me + "--nearest: is for a build; -u maps no colours\n"},
        {{"--new", "--check", "sprites"}, me + "--check: checks a build; --new has nothing to check\n"},
        {{"--new", "-u", "sprites"}, me + "--new: starts a sheet from nothing; -u unpacks one from a bank\n"},
        {{"--new", "-p", "c.pcx", "sprites"}, me + "-p: is for a build; --new takes its palette after BASE\n"},
        {{"--export-palette"}, me + "--export-palette: unknown option\n"},
        {{"--export-palette", "g.gpl", "-u", "sprites"},
         me + "--export-palette: writes a palette alone, without another mode\n"},
        {{"--export-palette", "g.gpl", "-p", "c.pcx", "sprites"},
         me + "sprites: extra argument; --export-palette with -p takes no BASE\n"},
        {{"--export-palette", "-", "sprites"}, me + not_stdin + "give the palette file's name\n"},
        {{"-", "sprites"}, me + not_stdin + "BASE names the files BASE.gob, BASE.pcx and BASE.txt\n"},
        {{"-u", "sprites", "-"}, me + not_stdin + "give the palette file's name\n"},
        {{"-p", "-", "sprites"}, me + not_stdin + "give the palette file's name\n"},
    };
    for (const auto &[args, err] : cases) {
        program_result result =
            sheetpress(args, {{"sprites.gob", gob_file_bytes(small_bank)}, {"sprites.txt", "edited\n"}});
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, usage) << ::testing::PrintToString(args);
        EXPECT_EQ(result.err, err) << ::testing::PrintToString(args);
        EXPECT_EQ(names(result.files), (std::vector<std::string>{"sprites.gob", "sprites.txt"}));
        EXPECT_EQ(result.files["sprites.txt"], "edited\n");
    }
}

// "--" ends the options: what follows is the base name, even one that
// begins with "-".
TEST(sheetpress, takes_every_word_after_a_double_dash_as_an_operand)
{
    const file_map files = unpacked(small_bank);
    file_map dashed;
    for (const auto &[name, bytes] : files)
        dashed["-u" + name.substr(name.find('.'))] = bytes;
    program_result build = sheetpress({"--", "-u"}, dashed);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "-u.gob build\n");
    EXPECT_EQ(build.files["-u.gob"], gob_file_bytes(small_bank));
}

TEST(sheetpress, answers_help_and_version_wherever_they_stand)
{
    const std::string version_line = std::string("boingle-sheetpress (boingle tools) ") + boingle_version + "\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, read_file(HELP_TEXT)},
        {{"--help", "sprites"}, read_file(HELP_TEXT)},
        {{"-u", "sprites", "--help"}, read_file(HELP_TEXT)},
        {{"-x", "--help"}, read_file(HELP_TEXT)},
        {{"sprites", "extra", "--hel"}, read_file(HELP_TEXT)},
        {{"--version"}, version_line},
        {{"-u", "sprites", "colours.pcx", "--version"}, version_line},
        {{"--version", "--help"}, version_line},
        {{"--help", "--version"}, read_file(HELP_TEXT)},
    };
    for (const auto &[args, out] : cases) {
        program_result result = sheetpress(args, {{"sprites.gob", gob_file_bytes(small_bank)}});
        EXPECT_EQ(result.status, 0) << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, out) << ::testing::PrintToString(args);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(names(result.files), std::vector<std::string>{"sprites.gob"});
    }
    // After "--" they are base names like any other.
    program_result named = sheetpress({"--", "--help"});
    EXPECT_EQ(named.status, 255);
    EXPECT_EQ(named.out.substr(0, 30), "Couldn't open file --help.pcx\n");
}

// The generator answers --help and --version wherever they stand, refuses
// what it does not know, and names the file and the reason when it cannot
// write one.
TEST(sheetpress, sample_bank_answers_refuses_and_says_why)
{
    const std::string usage = "Usage: boingle-sample-bank BANK.gob [PALETTE.pcx]\n";
    const std::string version = std::string("boingle-sample-bank (boingle tools) ") + boingle_version + "\n";
    struct {
        std::vector<std::string> args;
        std::string out, err;
    } answered[] = {
        {{"--help"}, usage, ""},
        {{"sprites.gob", "--help", "colours.pcx"}, usage, ""},
        {{"--version", "sprites.gob"}, version, ""},
        {{}, "", usage},
        {{"-x", "sprites.gob"}, "", "boingle-sample-bank: -x: unknown option\n" + usage},
        {{"--palette", "sprites.gob"}, "", "boingle-sample-bank: --palette: unknown option\n" + usage},
        {{"a.gob", "b.pcx", "c"}, "", "boingle-sample-bank: c: extra operand\n" + usage},
        {{"/nonexistent/dir/x.gob"}, "", "boingle-sample-bank: /nonexistent/dir/x.gob: No such file or directory\n"},
        {{"x.gob", "/dev/full"}, "", "boingle-sample-bank: /dev/full: No space left on device\n"},
    };
    for (const auto &c : answered) {
        program_result result = run_in(SAMPLE_BANK, c.args, {});
        const bool wrote_the_bank = !c.args.empty() && c.args[0] == "x.gob";
        EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(names(result.files), wrote_the_bank ? std::vector<std::string>{"x.gob"} : std::vector<std::string>{});
    }
    // "-" is standard output, for the bank or the palette file but not both.
    program_result piped = run_in(SAMPLE_BANK, {"-"}, {});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, gob_file_bytes(draw_sample_bank()));
    EXPECT_TRUE(piped.files.empty());
    program_result both = run_in(SAMPLE_BANK, {"-", "-"}, {});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err, "boingle-sample-bank: -: the bank and the palette file cannot both go to standard output\n");
    // After "--", a name that starts with a hyphen.
    program_result written = run_in(SAMPLE_BANK, {"--", "--help", "colours.pcx"}, {});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(names(written.files), (std::vector<std::string>{"--help", "colours.pcx"}));
    EXPECT_EQ(written.files.at("--help"), gob_file_bytes(draw_sample_bank()));
}

TEST(sheetpress, unpacks_a_bank_to_a_picture_and_a_description)
{
    const file_map files = unpacked(small_bank);
    ASSERT_EQ(names(files), (std::vector<std::string>{"sprites.gob", "sprites.pcx", "sprites.txt"}));
    // The grey ramp that the picture is drawn in is recorded after the images.
    EXPECT_EQ(files.at("sprites.txt"), small_description + palette_record_lines(default_sheet_palette()));
    const std::string &picture = files.at("sprites.pcx");
    ASSERT_EQ(picture.size(), 103297u + 1);
    EXPECT_EQ(picture.substr(128, 8), bytes_of({1, 2, 3, 0, 0, 193, 200, 0}));
    EXPECT_EQ(picture.substr(128 + 400 + 1, 4), bytes_of({4, 5, 6, 0}));
    EXPECT_EQ(picture.substr(picture.size() - 769, 4), bytes_of({12, 0, 0, 0}));
    EXPECT_EQ(picture.substr(picture.size() - 3), bytes_of({255, 255, 255}));

    // The mode spelled out unpacks too.
    EXPECT_EQ(unpacked(small_bank, {"-unpack", "sprites"}), files);
    EXPECT_EQ(unpacked(small_bank, {"--unpack", "sprites"}), files);
}

TEST(sheetpress, builds_the_same_bank_back_byte_for_byte)
{
    for (const gob_bank &bank : {small_bank, draw_sample_bank(), make_bank({})}) {
        const std::string original = gob_file_bytes(bank);
        file_map files = unpacked(bank);
        files.erase("sprites.gob");
        program_result build = sheetpress({"sprites"}, files);
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, "sprites.gob build\n");
        EXPECT_EQ(build.err, "");
        EXPECT_EQ(build.files.at("sprites.gob"), original);
    }
}

TEST(sheetpress, takes_the_palette_from_a_palette_file_of_any_kind)
{
    const sheet_palette palette = sample_palette();
    const std::string colours(palette.rgb.begin(), palette.rgb.end());
    std::string jasc = "JASC-PAL\r\n0100\r\n2\r\n";
    std::string gimp = "GIMP Palette\nName: two\n#\n";
    for (size_t n = 0; n < 2; ++n) {
        const std::string line = std::to_string(palette.rgb[3 * n]) + " " + std::to_string(palette.rgb[3 * n + 1]) +
                                 " " + std::to_string(palette.rgb[3 * n + 2]);
        jasc += line + "\r\n";
        gimp += line + "\tcolour\n";
    }
    const std::string two = colours.substr(0, 6) + std::string(762, '\0');
    // A small indexed PNG of two palette entries: its PLTE.
    test_png png;
    png.width = 2;
    png.height = 1;
    png.samples = {0, 1};
    png.plte = colours.substr(0, 6);
    const std::pair<std::string, std::string> cases[] = {
        {std::string(200, 'p') + '\x0c' + colours, colours},
        {png_file_bytes(png), two},
        {colours, colours},
        {colours + bytes_of({0, 2, 0xff, 0xff}), two},
        {jasc, two},
        {gimp, two},
    };
    for (const auto &[file, expected] : cases) {
        program_result result = sheetpress({"-u", "sprites", "colours.pal"},
                                           {{"sprites.gob", gob_file_bytes(small_bank)}, {"colours.pal", file}});
        EXPECT_EQ(result.status, 0) << file.substr(0, 20);
        EXPECT_EQ(result.out, "") << file.substr(0, 20);
        EXPECT_EQ(result.files.at("sprites.pcx").substr(103298 - 768), expected) << file.substr(0, 20);
    }
}

// The line after a refusal of colours that the palette lacks.
const std::string nearest_fix = "--nearest maps each colour that the palette lacks to its nearest entry\n";

// The end of a plain build's refusal of colours that it cannot map back.
const std::string plain_build_fix = "A plain build maps the colours back to the palette that the sheet was "
                                    "unpacked with, as sprites.txt records it: save the sheet keeping that palette, "
                                    "or build with -p PALETTE\n";

// One refused run. The program gets args in a directory made of files and links, and must print
// out exactly and leave the names in left, given in the order that names() returns.
struct failing_run {
    // Shown with each failed check, since the tables run many cases through the same lines.
    const char *what;
    std::vector<std::string> args;
    file_map files;
    // Linked names are left out of the expected lists in left.
    file_map links;
    // The whole of standard output. The failures are printed there, and standard error must stay
    // empty.
    std::string out;
    std::vector<std::string> left; // every file left afterwards
};

// Used for every refusal that ends with 255. It also compares the contents of the files given, so
// a case that supplies an older sprites.gob proves that a failed build does not touch it.
void expect_failure(const failing_run &c)
{
    program_result result = sheetpress(c.args, c.files, c.links);
    EXPECT_EQ(result.status, 255) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, "") << c.what;
    // Checked ahead of the loop, whose result.files[name] would add an absent name with empty
    // contents.
    EXPECT_EQ(names(result.files), c.left) << c.what;
    // Files that were there before are left as they were.
    for (const auto &[name, bytes] : c.files)
        EXPECT_EQ(result.files[name], bytes) << c.what << ": " << name;
}

TEST(sheetpress, reports_files_that_cannot_be_opened)
{
    const file_map sheet = {{"sprites.pcx", picture_file_bytes(sheet_canvas{})}, {"sprites.txt", "num_images: 0\n"}};
    const failing_run cases[] = {
        {"no bank", {"-u", "sprites"}, {}, {}, "Couldn't open file sprites.gob\nNo such file or directory\n", {}},
        {"no picture",
         {"sprites"},
         {{"sprites.txt", "num_images: 0\n"}},
         {},
         "Couldn't open file sprites.pcx\nNo such file or directory\n",
         {"sprites.txt"}},
        {"no description",
         {"sprites"},
         {{"sprites.pcx", sheet.at("sprites.pcx")}},
         {},
         "Couldn't open file sprites.txt\nNo such file or directory\n",
         {"sprites.pcx"}},
        // A directory stands where each output would go.
        {"picture not created",
         {"-u", "sprites"},
         {{"sprites.gob", bytes_of({0, 0})}, {"sprites.pcx/x", ""}},
         {},
         "Couldn't open file sprites.pcx\nit is a directory, not a regular file\n",
         {"sprites.gob", "sprites.pcx/x"}},
        {"description not created",
         {"-u", "sprites"},
         {{"sprites.gob", bytes_of({0, 0})}, {"sprites.txt/x", ""}},
         {},
         "Couldn't open file sprites.txt\nit is a directory, not a regular file\n",
         {"sprites.gob", "sprites.txt/x"}},
        {"bank not created",
         {"sprites"},
         {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", "num_images: 0"}, {"sprites.gob/x", ""}},
         {},
         "Couldn't open file sprites.gob\nit is a directory, not a regular file\n",
         {"sprites.gob/x", "sprites.pcx", "sprites.txt"}},
        // A base name that already ends in an extension gets a hint.
        {"bank named with its extension",
         {"-u", "sprites.gob"},
         {{"sprites.gob", bytes_of({0, 0})}},
         {},
         "Couldn't open file sprites.gob.gob\nNo such file or directory\n"
         "the extension is added to the name given: give sprites, not sprites.gob\n",
         {"sprites.gob"}},
        {"sheet named with its extension",
         {"sprites.pcx"},
         sheet,
         {},
         "Couldn't open file sprites.pcx.pcx\nNo such file or directory\n"
         "the extension is added to the name given: give sprites, not sprites.pcx\n",
         {"sprites.pcx", "sprites.txt"}},
        {"description named with its extension",
         {"-p", "sprites.pcx", "sprites.txt"},
         {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt.pcx", sheet.at("sprites.pcx")}},
         {},
         "Couldn't open file sprites.txt.txt\nNo such file or directory\n"
         "the extension is added to the name given: give sprites, not sprites.txt\n",
         {"sprites.pcx", "sprites.txt.pcx"}},
    };
    for (const failing_run &c : cases)
        expect_failure(c);
}

TEST(sheetpress, refuses_to_unpack_with_a_palette_file_it_cannot_use)
{
    const std::string bank = gob_file_bytes(small_bank);
    const failing_run cases[] = {
        {"no palette file",
         {"-u", "sprites", "lost.pcx"},
         {{"sprites.gob", bank}},
         {},
         "Couldn't open file lost.pcx\nNo such file or directory\n",
         {"sprites.gob"}},
        {"palette file is a directory",
         {"-u", "sprites", "game"},
         {{"sprites.gob", bank}, {"game/x", ""}},
         {},
         "Couldn't open file game\nit is a directory, not a regular file\n",
         {"game/x", "sprites.gob"}},
        {"no palette in the file",
         {"-u", "sprites", "notes.txt"},
         {{"sprites.gob", bank}, {"notes.txt", "colours\n"}},
         {},
         "boingle-sheetpress: notes.txt: bad palette file: it is not a palette file of a kind that is read\n"
         "those are a file that ends in a 256-colour PCX palette, a PNG picture,\n"
         "a JASC-PAL or GIMP palette, or 768 bytes of red, green, blue (772 with a colour count)\n",
         {"notes.txt", "sprites.gob"}},
        {"a damaged palette",
         {"-u", "sprites", "game.pal"},
         {{"sprites.gob", bank}, {"game.pal", "JASC-PAL\n0100\n2\n0 0 0\n"}},
         {},
         "boingle-sheetpress: game.pal: bad palette file: it ends after 1 of its 2 colours\n",
         {"game.pal", "sprites.gob"}},
        // The palette is read first: a missing bank is not reached.
        {"no bank either",
         {"-u", "sprites", "lost.pcx"},
         {},
         {},
         "Couldn't open file lost.pcx\nNo such file or directory\n",
         {}},
    };
    for (const failing_run &c : cases)
        expect_failure(c);
}

TEST(sheetpress, uses_the_base_name_as_typed)
{
    // The extension is added even to a name that already has one, so sprites.gob opens
    // sprites.gob.gob. Here that file exists and the run succeeds without the hint that follows a
    // failed open.
    program_result result = sheetpress({"-u", "sprites.gob"}, {{"sprites.gob.gob", gob_file_bytes(small_bank)}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(names(result.files), (std::vector<std::string>{"sprites.gob.gob", "sprites.gob.pcx", "sprites.gob.txt"}));
}

// The picture's size as its own header gives it: a PCX window or a PNG IHDR.
std::pair<uint32_t, uint32_t> picture_size(const std::string &picture, bool png)
{
    const auto byte = [&picture](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(picture.at(at))); };
    if (png)
        return {byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19),
                byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23)};
    return {(byte(8) | byte(9) << 8) + 1, (byte(10) | byte(11) << 8) + 1};
}

TEST(sheetpress, unpacks_a_bank_larger_than_one_sheet_and_builds_it_back)
{
    struct large_case {
        const char *what;
        std::vector<test_image> images;
        uint32_t width, height;
    };
    std::vector<test_image> picture_and_sprites(21, test_image{32, 32, 16, 31, {}});
    picture_and_sprites[0] = {320, 200, 0, 0, {}};
    std::vector<test_image> one_too_many(133, test_image{1, 1, 0, 0, {}});
    one_too_many[40] = {30, 20, 0, 0, {}};
    const large_case cases[] = {
        {"64 images of 40 x 32", std::vector<test_image>(64, test_image{40, 32, -3, 7, {}}), 400, 272},
        {"a tile set of 400 tiles of 16 x 16", std::vector<test_image>(400, test_image{16, 16, 0, 0, {}}), 400, 342},
        {"a 320 x 200 picture with 20 sprites of 32 x 32", picture_and_sprites, 400, 21 * 202},
        {"one image of 2000 x 40", {{2000, 40, 1000, 20, {}}}, 2002, 256},
        {"one image more than 400 x 256 holds", one_too_many, 400, 264},
        {"a cell of an odd width wider than 400", {{399, 1, 0, 0, {}}, {1, 1, 0, 0, {}}}, 401, 256},
        {"a cell taller than 256", {{1, 255, 0, 0, {}}}, 400, 257},
        // Sized first, its pixels read once its sheet is known.
        {"more pixels than 400 x 256 holds", std::vector<test_image>(30, test_image{64, 64, 0, 0, {}}), 400, 330},
    };
    const std::array<uint8_t, sheet_palette_size> palette_bytes = default_sheet_palette().rgb;
    for (const large_case &c : cases) {
        const std::string original = gob_file_bytes(make_bank(c.images));
        for (bool png : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (png ? ", PNG" : ", PCX"));
            std::vector<std::string> args = {"-u", "sprites"};
            if (png)
                args.push_back("--png");
            program_result unpack = sheetpress(args, {{"sprites.gob", original}});
            EXPECT_EQ(unpack.status, 0);
            EXPECT_EQ(unpack.out, "");
            const std::string picture_name = png ? "sprites.png" : "sprites.pcx";
            ASSERT_EQ(unpack.files.count(picture_name), 1u);
            EXPECT_EQ(picture_size(unpack.files.at(picture_name), png), std::make_pair(c.width, c.height));
            file_map sheet = unpack.files;
            sheet.erase("sprites.gob");
            // Plain, and through the palette: the grey ramp's colours are all different.
            sheet["ramp.pal"] = std::string(palette_bytes.begin(), palette_bytes.end());
            for (bool through_palette : {false, true}) {
                std::vector<std::string> build_args = {"sprites"};
                if (png)
                    build_args.push_back("--png");
                if (through_palette)
                    build_args.insert(build_args.end(), {"-p", "ramp.pal"});
                program_result build = sheetpress(build_args, sheet);
                EXPECT_EQ(build.status, 0);
                EXPECT_EQ(build.out, "sprites.gob build\n");
                ASSERT_EQ(build.files.count("sprites.gob"), 1u);
                EXPECT_TRUE(build.files.at("sprites.gob") == original);
            }
        }
    }
}

TEST(sheetpress, refuses_a_bank_whose_sheet_would_be_too_large)
{
    const std::string wide = gob_file_bytes(make_bank({{16383, 1, 0, 0, {}}}));
    // 32767 images that share one record of 400 x 400.
    const int32_t count = 32767;
    std::string many = bytes_of({count & 0xFF, count >> 8});
    const int32_t record = 2 + 4 * count;
    for (int32_t i = 0; i < count; ++i)
        many += bytes_of({record & 0xFF, (record >> 8) & 0xFF, (record >> 16) & 0xFF, 0});
    many += bytes_of({0x90, 0x01, 0x90, 0x01, 0, 0, 0, 0}) + std::string(400 * 400, '\x05');
    const failing_run cases[] = {
        {"too wide",
         {"-u", "sprites"},
         {{"sprites.gob", wide}},
         {},
         "boingle-sheetpress: sprites.gob: cannot lay out: the sheet would be 16385 x 256 pixels, more than 16384 x "
         "16384\n"
         "the cells are 16385 x 3, the largest width 16383 (image 1) and height 1 (image 1) plus 2, in 1 column "
         "and 1 row\n",
         {"sprites.gob"}},
        {"too tall",
         {"-u", "sprites", "--png"},
         {{"sprites.gob", many}},
         {},
         "boingle-sheetpress: sprites.gob: cannot lay out: the sheet would be 402 x 13172334 pixels, more than 16384 x "
         "16384\n"
         "the cells are 402 x 402, the largest width 400 (image 1) and height 400 (image 1) plus 2, in 1 column "
         "and 32767 rows\n",
         {"sprites.gob"}},
    };
    for (const failing_run &c : cases)
        expect_failure(c);
}

TEST(sheetpress, refuses_damaged_banks)
{
    const std::string bank = gob_file_bytes(small_bank);
    const std::pair<std::string, const char *> cases[] = {
        {bytes_of({2}), "the file is shorter than 2 bytes"},
        {bank.substr(0, 9), "the offset table of 2 images reaches past the end of the file"},
        {bank.substr(0, bank.size() - 1), "image 2 reaches past the end of the file"},
        {bytes_of({1, 0, 6, 0, 0, 0, 2, 0, 0xFE, 0xFF, 0, 0, 0, 0}), "image 1 has a negative size, 2 x -2"},
    };
    for (const auto &[bytes, reason] : cases)
        expect_failure({reason,
                        {"-u", "sprites"},
                        {{"sprites.gob", bytes}},
                        {},
                        std::string("boingle-sheetpress: sprites.gob: bad GOB file: ") + reason + "\n",
                        {"sprites.gob"}});
}

TEST(sheetpress, refuses_pictures_that_are_not_the_sheet)
{
    std::string wrong_size = picture_file_bytes(sheet_canvas{});
    wrong_size[9] = 0x40; // 16528 pixels wide
    const std::string cut = picture_file_bytes(sheet_canvas{}).substr(0, 1000);
    const std::pair<std::string, const char *> cases[] = {
        {wrong_size, "it is 16528 x 256 pixels, more than the 16384 x 16384 of a sheet"},
        {cut, "the pixel data ends before the 400 x 256 picture is full"},
    };
    for (const auto &[bytes, reason] : cases)
        expect_failure({reason,
                        {"sprites"},
                        {{"sprites.pcx", bytes}, {"sprites.txt", small_description}},
                        {},
                        std::string("boingle-sheetpress: sprites.pcx: bad sheet picture: ") + reason + "\n",
                        {"sprites.pcx", "sprites.txt"}});
}

TEST(sheetpress, writes_no_bank_from_a_malformed_description)
{
    const std::string picture = picture_file_bytes(sheet_canvas{});
    struct description_case {
        std::string text;
        const char *wrong;
        std::string after = {}; // warnings printed after the failure
    };
    const description_case cases[] = {
        {"num_images: 2\nnum_images: 2\n", "line 2: a second \"num_images:\" line after a count of 2"},
        {small_description.substr(0, small_description.rfind("hotspot_y:")),
         "image 2 is declared but no record completes it with a \"hotspot_y:\" line"},
        {"num_images: 1\nx: 398 width: 3 height: 1 hotspot_x: 0 hotspot_y: 0\n",
         "line 2: image 1: the 3 x 1 rectangle at 398, 0 reaches outside the 400 x 256 sheet; the records need a sheet "
         "of at least 401 x 256"},
        {"\xEF\xBB\xBF" + small_description.substr(0, small_description.find("width:")) + "Width: 3\n" +
             small_description.substr(small_description.find("height:")),
         "line 9: image 1 has no \"width:\" line before its \"hotspot_y:\" line",
         "Warning: sprites.txt: line 6: \"Width:\" is not a key that is read, so it and its value 3 are passed "
         "over\n"},
    };
    for (const description_case &c : cases)
        expect_failure({c.wrong,
                        {"sprites"},
                        {{"sprites.pcx", picture}, {"sprites.txt", c.text}, {"sprites.gob", "an older bank"}},
                        {},
                        std::string("Parse error in sprites.txt\n") + c.wrong + "\n" + c.after,
                        {"sprites.gob", "sprites.pcx", "sprites.txt"}});
}

std::string old_files_text(const std::string &name)
{
    return "the old " + name + ", which must stay as it was";
}

size_t whole_pages(size_t bytes)
{
    return (bytes + 4095) / 4096 * 4096;
}

TEST(sheetpress, checks_a_build_in_memory_and_writes_nothing)
{
    const file_map sheet = unpacked(small_bank);
    file_map files = sheet;
    files["sprites.gob"] = "an older bank";
    std::string unknown_key = sheet.at("sprites.txt");
    unknown_key.replace(unknown_key.find("x: 5"), 1, "X");
    const std::string malformed = "num_images: 2\n" + sheet.at("sprites.txt");
    struct check_case {
        const char *what;
        std::vector<std::string> args;
        std::string description;
        int status;
        std::string out;
    };
    const check_case cases[] = {
        {"a sheet that builds",
         {"sprites", "--check"},
         sheet.at("sprites.txt"),
         0,
         "sprites.gob build checked, nothing written\n"},
        {"the option first, through a palette",
         {"--check", "-p", "sprites.pal", "sprites"},
         sheet.at("sprites.txt"),
         0,
         "sprites.gob build checked, nothing written\n"},
        {"a build's warnings",
         {"sprites", "--check"},
         unknown_key,
         0,
         "sprites.gob build checked, nothing written\nWarning: sprites.txt: line 12: \"X:\" is not a key that is "
         "read, so it and its value 5 are passed over\nWarning: sprites.txt: line 17: image 2 has no \"x:\" line "
         "of its own; it is cut at x 0, from line 4\nWarning: sprites.txt: the rectangles of images 1 and 2 overlap: "
         "they share 1 x 1 pixels at 0, 0\nWarning: sprites.pcx: 1 pixel not of index 0 lies outside every image's "
         "rectangle, the first at 5, 0; a sprite moved or added needs its record in the description\n"},
        {"a build's failure",
         {"sprites", "--check"},
         malformed,
         255,
         "Parse error in sprites.txt\nline 2: a second \"num_images:\" line after a count of 2\n"},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.what);
        file_map given = files;
        given["sprites.txt"] = c.description;
        given["sprites.pal"] = std::string(768, '\0');
        for (size_t k = 0; k < 768; ++k)
            given["sprites.pal"][k] = static_cast<char>(k / 3);
        const program_result check = sheetpress(c.args, given);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.out, c.out);
        EXPECT_EQ(check.err, "");
        EXPECT_EQ(check.files, given);
        // Its lines are a build's, but for its own first one.
        std::vector<std::string> build_args;
        for (const std::string &arg : c.args)
            if (arg != "--check")
                build_args.push_back(arg);
        const program_result build = sheetpress(build_args, given);
        EXPECT_EQ(build.status, c.status);
        std::string expected = c.out;
        if (c.status == 0)
            expected.replace(0, expected.find('\n'), "sprites.gob build");
        EXPECT_EQ(build.out, expected);
    }
    // An unpack has nothing to check.
    EXPECT_EQ(sheetpress({"-u", "sprites", "--check"}, files).status, 1);
    EXPECT_EQ(sheetpress({"--check", "-u", "sprites"}, files).status, 1);
}

TEST(sheetpress, a_full_disk_leaves_the_old_files_as_they_were)
{
    temp_dir dir;
    small_tmpfs full(dir.path + "/full");
    if (!full.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // A bank of 80 KiB, its sheet of 110 KiB and a description of 5 KiB.
    const gob_bank bank = make_bank(std::vector<test_image>(64, test_image{40, 32, 0, 0, {}}));
    const file_map sheet = unpacked(bank);
    const size_t picture_room = whole_pages(sheet.at("sprites.pcx").size());
    ASSERT_GT(sheet.at("sprites.txt").size(), 4096u);
    struct full_case {
        const char *what;
        std::vector<std::string> args;
        file_map files;
        uint64_t room; // left free before the run
        std::string out;
    };
    const full_case cases[] = {
        {"bank",
         {"sprites"},
         {{"sprites.pcx", sheet.at("sprites.pcx")},
          {"sprites.txt", sheet.at("sprites.txt")},
          {"sprites.gob", old_files_text("bank")}},
         16384,
         "boingle-sheetpress: sprites.gob: cannot write: No space left on device\n"},
        {"picture",
         {"-u", "sprites"},
         {{"sprites.gob", sheet.at("sprites.gob")},
          {"sprites.pcx", old_files_text("picture")},
          {"sprites.txt", old_files_text("description")}},
         16384,
         "boingle-sheetpress: sprites.pcx: cannot write: No space left on device\n"},
        // Room for the new picture, not for the description too: neither replaces its old file.
        {"description",
         {"-u", "sprites"},
         {{"sprites.gob", sheet.at("sprites.gob")},
          {"sprites.pcx", old_files_text("picture")},
          {"sprites.txt", old_files_text("description")}},
         picture_room + 4096,
         "boingle-sheetpress: sprites.txt: cannot write: No space left on device\n"},
    };
    for (const full_case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : std::filesystem::directory_iterator(full.path))
            std::filesystem::remove_all(entry.path());
        for (const auto &[name, bytes] : c.files)
            write_file(full.path + "/" + name, bytes);
        ASSERT_TRUE(fill_file_system(full.path + "/filler", c.room));
        const std::map<std::string, std::string> before = entries_below(full.path);
        program_run run;
        run.program = SHEETPRESS;
        run.args = c.args;
        run.dir = full.path;
        run.collect_files = false;
        const program_result result = run_program(run);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, c.out);
        // No new file, and no temporary one, is left.
        EXPECT_TRUE(entries_below(full.path) == before);
    }
}

TEST(sheetpress, replaced_files_keep_their_mode_and_owner)
{
    const bool root = geteuid() == 0;
    const file_map sheet = unpacked(small_bank);
    for (const char *name : {"sprites.gob", "sprites.pcx", "sprites.txt"}) {
        SCOPED_TRACE(name);
        temp_dir dir;
        for (const auto &[file, bytes] : sheet)
            write_file(dir.path + "/" + file, bytes);
        const std::string path = dir.path + "/" + name;
        write_file(path, old_files_text(name));
        if (root) {
            ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), 0604), 0);
        program_run run;
        run.program = SHEETPRESS;
        run.args = std::string(name) == "sprites.gob" ? std::vector<std::string>{"sprites"}
                                                      : std::vector<std::string>{"-u", "sprites"};
        run.dir = dir.path;
        run.umask_bits = 077;
        const program_result result = run_program(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.files, sheet);
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0604u);
        if (root) {
            EXPECT_EQ(status.st_uid, 4321u);
            EXPECT_EQ(status.st_gid, 4322u);
        }
    }
    // A link stays, and the file it leads to is replaced.
    {
        temp_dir dir;
        write_file(dir.path + "/sprites.pcx", sheet.at("sprites.pcx"));
        write_file(dir.path + "/sprites.txt", sheet.at("sprites.txt"));
        write_file(dir.path + "/real.gob", old_files_text("bank"));
        std::filesystem::create_symlink("real.gob", dir.path + "/sprites.gob");
        program_run build;
        build.program = SHEETPRESS;
        build.args = {"sprites"};
        build.dir = dir.path;
        ASSERT_EQ(run_program(build).status, 0);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path + "/sprites.gob"));
        EXPECT_EQ(read_file(dir.path + "/real.gob"), sheet.at("sprites.gob"));
    }
    // New files get what creating them by name gives.
    program_run run;
    run.program = SHEETPRESS;
    run.args = {"-u", "sprites"};
    run.umask_bits = 027;
    temp_dir dir;
    run.dir = dir.path;
    write_file(dir.path + "/sprites.gob", sheet.at("sprites.gob"));
    ASSERT_EQ(run_program(run).status, 0);
    for (const char *name : {"sprites.pcx", "sprites.txt"}) {
        struct stat status;
        ASSERT_EQ(stat((dir.path + "/" + name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
    }
}

TEST(sheetpress, lost_standard_output_fails_the_run_before_the_bank_is_replaced)
{
    const file_map sheet = unpacked(small_bank);
    file_map files = sheet;
    files["sprites.gob"] = old_files_text("bank");
    struct lost_case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> launcher;
        std::vector<int> closed;
        std::string err;
    };
    const std::vector<std::string> to_full = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    const lost_case cases[] = {
        {"a full standard output",
         {"sprites"},
         to_full,
         {},
         "boingle-sheetpress: standard output: No space left on device\n"},
        {"a closed standard output",
         {"sprites"},
         {},
         {1},
         "boingle-sheetpress: standard output: Bad file descriptor\n"},
        {"--help to a full standard output",
         {"--help"},
         to_full,
         {},
         "boingle-sheetpress: standard output: No space left on device\n"},
        {"--check to a full standard output",
         {"sprites", "--check"},
         to_full,
         {},
         "boingle-sheetpress: standard output: No space left on device\n"},
    };
    for (const lost_case &c : cases) {
        SCOPED_TRACE(c.what);
        program_run run;
        run.program = SHEETPRESS;
        run.args = c.args;
        run.launcher = c.launcher;
        run.closed_fds = c.closed;
        run.files = files;
        const program_result result = run_program(run);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.files, files);
    }
    // An unpack prints nothing, so it has nothing to lose.
    program_run run;
    run.program = SHEETPRESS;
    run.args = {"-u", "sprites"};
    run.launcher = to_full;
    run.files = {{"sprites.gob", sheet.at("sprites.gob")}};
    const program_result unpack = run_program(run);
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.files, sheet);
}

TEST(sheetpress, refuses_files_that_are_not_regular_instead_of_waiting_on_them)
{
    const file_map sheet = unpacked(small_bank);
    struct special_case {
        const char *what;
        std::vector<std::string> args;
        std::string special; // made a FIFO, unless it is a link in `links`
        file_map files;
        file_map links;
        std::string out;
    };
    const std::string fifo = ", not a regular file\n";
    const special_case cases[] = {
        {"bank to unpack",
         {"-u", "sprites"},
         "sprites.gob",
         {},
         {},
         "Couldn't open file sprites.gob\nit is a FIFO" + fifo},
        {"palette to unpack with",
         {"-u", "sprites", "game.pal"},
         "game.pal",
         {{"sprites.gob", sheet.at("sprites.gob")}},
         {},
         "Couldn't open file game.pal\nit is a FIFO" + fifo},
        {"picture to write",
         {"-u", "sprites"},
         "sprites.pcx",
         {{"sprites.gob", sheet.at("sprites.gob")}},
         {},
         "Couldn't open file sprites.pcx\nit is a FIFO" + fifo},
        {"description to write",
         {"-u", "sprites"},
         "sprites.txt",
         {{"sprites.gob", sheet.at("sprites.gob")}},
         {},
         "Couldn't open file sprites.txt\nit is a FIFO" + fifo},
        {"picture to build from",
         {"sprites"},
         "sprites.pcx",
         {{"sprites.txt", sheet.at("sprites.txt")}},
         {},
         "Couldn't open file sprites.pcx\nit is a FIFO" + fifo},
        {"PNG picture to build from",
         {"sprites", "--png"},
         "sprites.png",
         {{"sprites.txt", sheet.at("sprites.txt")}},
         {},
         "Couldn't open file sprites.png\nit is a FIFO" + fifo},
        {"description to build from",
         {"sprites"},
         "sprites.txt",
         {{"sprites.pcx", sheet.at("sprites.pcx")}},
         {},
         "Couldn't open file sprites.txt\nit is a FIFO" + fifo},
        {"palette to build through",
         {"sprites", "-p", "game.pal"},
         "game.pal",
         {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", sheet.at("sprites.txt")}},
         {},
         "Couldn't open file game.pal\nit is a FIFO" + fifo},
        {"bank to write",
         {"sprites"},
         "sprites.gob",
         {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", sheet.at("sprites.txt")}},
         {},
         "Couldn't open file sprites.gob\nit is a FIFO" + fifo},
        {"a device as the bank to write",
         {"sprites"},
         "",
         {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", sheet.at("sprites.txt")}},
         {{"sprites.gob", "/dev/full"}},
         "Couldn't open file sprites.gob\nit is a device" + fifo},
        {"a device as the bank to read",
         {"-u", "sprites"},
         "",
         {},
         {{"sprites.gob", "/dev/zero"}},
         "Couldn't open file sprites.gob\nit is a device" + fifo},
        {"a directory as the description to read",
         {"sprites"},
         "",
         {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt/x", ""}},
         {},
         "Couldn't open file sprites.txt\nit is a directory" + fifo},
    };
    for (const special_case &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        for (const auto &[name, bytes] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(dir.path + "/" + name).parent_path());
            write_file(dir.path + "/" + name, bytes);
        }
        for (const auto &[name, target] : c.links)
            std::filesystem::create_symlink(target, dir.path + "/" + name);
        if (!c.special.empty()) {
            ASSERT_EQ(mkfifo((dir.path + "/" + c.special).c_str(), 0600), 0);
        }
        const std::map<std::string, std::string> before = entries_below(dir.path);
        program_run run;
        run.program = SHEETPRESS;
        run.args = c.args;
        run.dir = dir.path;
        run.timeout_seconds = 20;
        const program_result result = run_program(run);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(entries_below(dir.path), before);
    }
}

TEST(sheetpress, says_when_memory_runs_out)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // A sparse bank of 1 GiB, read under a 64 MiB address space limit.
    temp_dir dir;
    // The path is kept because the file is made here, grown in place and looked up again after the
    // run.
    const std::string gob = dir.path + "/sprites.gob";
    write_file(gob, bytes_of({0, 0}));
    // Only the length grows, so the file takes next to no disk space. Its count is 0, which means
    // that the size of the file alone uses up the memory.
    std::filesystem::resize_file(gob, uint64_t{1} << 30);
    program_run run;
    run.program = "/bin/sh";
    // ulimit -v counts in KiB, so 65536 is 64 MiB. The word after the script becomes $0, which
    // passes the program's path without quoting it into the script, and exec makes the status seen
    // here the program's own.
    run.args = {"-c", "ulimit -v 65536 && exec \"$0\" -u sprites", SHEETPRESS};
    // Runs in the directory prepared above, so the sparse file does not have to be held in memory
    // as an entry of files.
    run.dir = dir.path;
    // Collecting the files would read the whole 1 GiB back into the test.
    run.collect_files = false;
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "Not enough memory!\n");
    // Looked up on disk, since this run returns no files.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/sprites.pcx"));
#endif
}

// An unpack clears the sheet to 0 and gives each image a rectangle of its
// own: what a build finds otherwise is told, and builds as it is.
TEST(sheetpress, warns_of_pixels_that_no_record_cuts_and_of_records_that_overlap)
{
    const file_map sheet = unpacked(small_bank);
    sheet_canvas drawn;
    draw_sheet_images(small_bank, lay_out_sheet(small_bank), drawn);
    drawn.bytes[5 * 400 + 10] = 9;
    drawn.bytes[255 * 400 + 399] = 1;
    std::string moved = small_description;
    moved.replace(moved.find("x: 5"), 4, "x: 2");
    // Seven 1 x 1 images at one place: 21 pairs.
    std::string stacked = "num_images: 7\n";
    std::string pairs; // the first 20, as found
    int found = 0;
    for (int image = 1; image <= 7; ++image) {
        stacked += "image: " + std::to_string(image) + " x: 0 y: 0 width: 1 height: 1 hotspot_x: 0 hotspot_y: 0\n";
        for (int before = 1; before < image && ++found <= 20; ++before)
            pairs += "Warning: sprites.txt: the rectangles of images " + std::to_string(before) + " and " +
                     std::to_string(image) + " overlap: they share 1 x 1 pixels at 0, 0\n";
    }
    const std::string outside = " outside every image's rectangle, the first at ";
    const std::string needs = "; a sprite moved or added needs its record in the description\n";
    struct coverage_case {
        const char *what;
        std::string picture;
        std::string description;
        std::string warnings;
    };
    const coverage_case cases[] = {
        {"drawn beside the images", picture_file_bytes(drawn), small_description,
         "Warning: sprites.pcx: 2 pixels not of index 0 lie" + outside + "10, 5" + needs},
        {"a record moved onto another", sheet.at("sprites.pcx"), moved,
         "Warning: sprites.txt: the rectangles of images 1 and 2 overlap: they share 1 x 1 pixels at 2, 0\n"
         "Warning: sprites.pcx: 1 pixel not of index 0 lies" +
             outside + "5, 0" + needs},
        {"many pairs", sheet.at("sprites.pcx"), stacked,
         pairs + "Warning: sprites.txt: 1 more warning like the line above is not shown\n" +
             "Warning: sprites.pcx: 6 pixels not of index 0 lie" + outside + "1, 0" + needs},
    };
    for (const coverage_case &c : cases) {
        SCOPED_TRACE(c.what);
        program_result build = sheetpress({"sprites"}, {{"sprites.pcx", c.picture}, {"sprites.txt", c.description}});
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, "sprites.gob build\n" + c.warnings);
        EXPECT_EQ(build.files.count("sprites.gob"), 1u);
    }
}

TEST(sheetpress, builds_a_description_of_millions_of_lines_in_little_memory)
{
    // 3 million words that are not keys: each is counted, not kept.
    const int lines = 3000000;
    std::string description = "num_images: 1\nx: 0 y: 0 width: 3 height: 2 hotspot_x: -1 hotspot_y: 5\n";
    description.reserve(description.size() + 5 * lines);
    for (int i = 0; i < lines; ++i)
        description += "X: 1\n";
    const gob_bank one = make_bank({{3, 2, -1, 5, {1, 2, 3, 4, 5, 6}}});
    file_map files = unpacked(one);
    files.erase("sprites.gob");
    files["sprites.txt"] = description;
    program_result build = sheetpress({"sprites"}, files);
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_EQ(build.status, 0);
    std::string expected = "sprites.gob build\n";
    for (int line = 3; line < 3 + 20; ++line)
        expected += "Warning: sprites.txt: line " + std::to_string(line) +
                    ": \"X:\" is not a key that is read, so it and its value 1 are passed over\n";
    expected += "Warning: sprites.txt: 2999980 more warnings like the line above are not shown\n";
    EXPECT_EQ(build.out, expected);
    EXPECT_EQ(build.files.at("sprites.gob"), gob_file_bytes(one));
    // The largest process this test has waited for, in KiB: well under what
    // a line each would take, sanitizer's shadow memory included.
    EXPECT_LT(usage.ru_maxrss, 100 * 1024);
}

TEST(sheetpress, sizes_a_bank_before_copying_its_pixels)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // 10000 images share one 8190 x 2 record: a 56 KB file whose bank would
    // hold 164 MB, read under a 64 MiB address space limit. Its cells of
    // 8192 x 4 need three columns of 4096 rows, wider than a sheet may be.
    const int32_t count = 10000;
    std::string gob = bytes_of({count & 0xFF, count >> 8});
    const int32_t record = 2 + 4 * count;
    for (int32_t i = 0; i < count; ++i)
        gob += bytes_of({record & 0xFF, (record >> 8) & 0xFF, (record >> 16) & 0xFF, 0});
    gob += bytes_of({0xfe, 0x1f, 0x02, 0x00, 0, 0, 0, 0}) + std::string(8190 * 2, '\x05');
    program_run run;
    run.program = "/bin/sh";
    run.args = {"-c", "ulimit -v 65536 && exec \"$0\" -u sprites", SHEETPRESS};
    run.files = {{"sprites.gob", gob}};
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(
        result.out,
        "boingle-sheetpress: sprites.gob: cannot lay out: the sheet would be 8192 x 40000 pixels, more than 16384 x "
        "16384\nthe cells are 8192 x 4, the largest width 8190 (image 1) and height 2 (image 1) "
        "plus 2, in 1 column and 10000 rows\n");
    EXPECT_EQ(names(result.files), std::vector<std::string>{"sprites.gob"});
#endif
}

// The sample bank unpacked with a palette in which entry 250 repeats the
// colour of entry 7; both are drawn in the bank.
struct palette_sheet {
    // The palette that game.pcx holds. Tests take the expected colours from here after the
    // constructor has made entries 7 and 250 equal.
    sheet_palette palette = sample_palette();
    // Everything in the directory after the unpack: game.pcx, sprites.gob, sprites.pcx and
    // sprites.txt. Tests that build erase the bank or replace it.
    file_map files;
    gob_bank bank = draw_sample_bank();
    // The sheet as indices, drawn in the test process from the same layout, from which tests make
    // truecolour and PNG versions of the picture.
    sheet_canvas canvas;

    palette_sheet()
    {
        std::copy(palette.rgb.begin() + 21, palette.rgb.begin() + 24, palette.rgb.begin() + 750);
        const std::string colours = "GAME\x0c" + std::string(palette.rgb.begin(), palette.rgb.end());
        program_result unpack =
            sheetpress({"-u", "sprites", "game.pcx"}, {{"sprites.gob", gob_file_bytes(bank)}, {"game.pcx", colours}});
        EXPECT_EQ(unpack.status, 0);
        files = unpack.files;
        draw_sheet_images(bank, lay_out_sheet(bank), canvas);
    }
};

// -p names another palette than the one the sheet was unpacked with: the
// build maps through it as asked, and says where the two differ.
TEST(sheetpress, warns_when_the_palette_given_differs_from_the_one_recorded)
{
    const palette_sheet sheet;
    file_map files = sheet.files;
    const std::string game = files.at("game.pcx");
    const size_t end = game.size() - 768;
    std::string swapped = game;
    std::swap_ranges(swapped.begin() + end + 3 * 20, swapped.begin() + end + 3 * 21, swapped.begin() + end + 3 * 21);
    std::string shifted = game;
    for (size_t n = 0; n < 768; ++n)
        shifted[end + n] = static_cast<char>(shifted[end + n] ^ (n % 3 == 2 ? 1 : 0));
    const auto hex = [&](const std::string &palette, size_t n) {
        char name[8];
        std::snprintf(name, sizeof name, "#%02x%02x%02x", static_cast<uint8_t>(palette[end + 3 * n]),
                      static_cast<uint8_t>(palette[end + 3 * n + 1]), static_cast<uint8_t>(palette[end + 3 * n + 2]));
        return std::string(name);
    };
    const std::string recorded = ", which the sheet was unpacked with, at ";
    const std::pair<std::string, std::string> cases[] = {
        {game, ""},
        {swapped, "Warning: level2.pcx: it differs from the palette recorded in sprites.txt" + recorded +
                      "2 entries: 20 is " + hex(swapped, 20) + ", not " + hex(game, 20) + "; 21 is " +
                      hex(swapped, 21) + ", not " + hex(game, 21) + "\n"},
        {shifted, "Warning: level2.pcx: it differs from the palette recorded in sprites.txt" + recorded +
                      "256 entries: 0 is " + hex(shifted, 0) + ", not " + hex(game, 0) + "; 1 is " + hex(shifted, 1) +
                      ", not " + hex(game, 1) + "; 2 is " + hex(shifted, 2) + ", not " + hex(game, 2) + "; 3 is " +
                      hex(shifted, 3) + ", not " + hex(game, 3) + "; 4 is " + hex(shifted, 4) + ", not " +
                      hex(game, 4) + "; ...\n"},
    };
    for (const auto &[palette, warning] : cases) {
        files["level2.pcx"] = palette;
        const program_result build = sheetpress({"--check", "-p", "level2.pcx", "sprites"}, files);
        // The warning follows the build's own lines (for the shifted
        // palette, its refusal of the colours that it lacks).
        if (warning.empty()) {
            EXPECT_EQ(build.out.substr(0, 43), "sprites.gob build checked, nothing written\n");
            EXPECT_EQ(build.out.find("level2.pcx: it differs"), std::string::npos);
        } else {
            EXPECT_NE(build.out.find("\n" + warning), std::string::npos) << build.out;
        }
    }
}

TEST(sheetpress, builds_through_a_palette)
{
    const palette_sheet sheet;
    file_map files = sheet.files;
    files.erase("sprites.gob");
    const std::string original = gob_file_bytes(sheet.bank);

    // An unedited sheet builds the same bank in both modes.
    program_result build = sheetpress({"-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n");
    EXPECT_EQ(build.err, "");
    EXPECT_EQ(build.files.at("sprites.gob"), original);

    // A truecolour sheet has lost its indices: entry 250's pixels take 7, the
    // lowest index of their colour, and the build says so.
    files["sprites.pcx"] = pcx_file_bytes(truecolour_picture(sheet.canvas, sheet.palette, 4));
    build = sheetpress({"-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 0);
    gob_bank expected = sheet.bank;
    size_t changed = 0;
    size_t sevens = 0;
    for (std::vector<uint8_t> &pixels : expected.pixels)
        for (uint8_t &index : pixels) {
            if (index == 250) {
                index = 7;
                ++changed;
            }
            sevens += index == 7;
        }
    EXPECT_GT(changed, 0u);
    const std::string shared = "sprites.gob build\nWarning: sprites.pcx: the colour #0759f8 stands at entries 7 and "
                               "250 of the palette game.pcx; its " +
                               std::to_string(sevens) + " pixels in the images became index 7\n";
    EXPECT_EQ(build.out, shared);
    EXPECT_EQ(build.files.at("sprites.gob"), gob_file_bytes(expected));

    // Colours that the palette lacks do not matter outside the images, but
    // are drawn where no image is.
    test_pcx margins = truecolour_picture(sheet.canvas, sheet.palette, 3);
    margins.rows[255][399] = '\x11';
    files["sprites.pcx"] = pcx_file_bytes(margins);
    build = sheetpress({"-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 0);
    const std::string stray = "Warning: sprites.pcx: 1 pixel not of index 0 lies outside every image's rectangle, "
                              "the first at 399, 255; a sprite moved or added needs its record in the description\n";
    EXPECT_EQ(build.out, shared + stray);
    EXPECT_EQ(build.files.at("sprites.gob"), gob_file_bytes(expected));

    // A 768-byte file of the same colours serves as well.
    files["game.rgb"] = std::string(sheet.palette.rgb.begin(), sheet.palette.rgb.end());
    build = sheetpress({"-p", "game.rgb", "sprites"}, files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, std::string(shared).replace(shared.find("game.pcx"), 8, "game.rgb") + stray);
    EXPECT_EQ(build.files.at("sprites.gob"), gob_file_bytes(expected));
}

// The warning that pixels of the colour of entries 7 and 250 took the old
// bank's index at their place, `sevens` and `others` of them.
std::string settled_by_old_bank(const std::string &picture, const std::string &palette, size_t sevens, size_t others)
{
    return "Warning: " + picture + ": the colour #0759f8 stands at entries 7 and 250 of the palette " + palette +
           "; its " + std::to_string(sevens + others) +
           " pixels in the images took the old bank's index at their place (7 for " + std::to_string(sevens) +
           ", 250 for " + std::to_string(others) + ")\nWarning: " + picture +
           ": an index that the old bank settled is stale where a pixel was repainted from one such entry to another: "
           "save the sheet indexed, or give those entries distinct colours\n";
}

// With the bank it was unpacked from beside it, a sheet whose colours stand
// at several entries builds each pixel as the old bank has it.
TEST(sheetpress, ties_of_colours_go_to_the_old_banks_index)
{
    const palette_sheet sheet;
    const std::string original = gob_file_bytes(sheet.bank);
    file_map files = sheet.files;
    ASSERT_EQ(files.at("sprites.gob"), original);
    test_pcx truecolour = truecolour_picture(sheet.canvas, sheet.palette, 3);
    files["sprites.pcx"] = pcx_file_bytes(truecolour);
    program_result build = sheetpress({"-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 0);
    // Every pixel of the two entries was settled so, and the build says it.
    size_t sevens = 0;
    size_t others = 0;
    for (const std::vector<uint8_t> &pixels : sheet.bank.pixels) {
        sevens += static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 7));
        others += static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 250));
    }
    ASSERT_GT(sevens * others, 0u);
    const std::string settled = settled_by_old_bank("sprites.pcx", "game.pcx", sevens, others);
    EXPECT_EQ(build.out, "sprites.gob build\n" + settled);
    EXPECT_EQ(build.files.at("sprites.gob"), original);

    // Drawn over the background (index 0 in the old bank) in the colour of 7
    // and 250, a pixel has no old index of its colour: it takes the lowest.
    // Image 1 is 32 x 32 at 0, 0; its first pixel of index 0 is the one.
    const std::vector<uint8_t> &ball = sheet.bank.pixels[0];
    const size_t at = static_cast<size_t>(std::find(ball.begin(), ball.end(), 0) - ball.begin());
    ASSERT_LT(at, ball.size());
    const size_t x = at % 32;
    const size_t y = at / 32;
    for (size_t c = 0; c < 3; ++c)
        truecolour.rows[y][c * 400 + x] = static_cast<char>(sheet.palette.rgb[21 + c]);
    files["sprites.pcx"] = pcx_file_bytes(truecolour);
    build = sheetpress({"-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n" + settled +
                             "Warning: sprites.pcx: the colour #0759f8 stands at entries 7 and 250 of the palette "
                             "game.pcx; its 1 pixel in the images became index 7\n");
    gob_bank expected = sheet.bank;
    expected.pixels[0][at] = 7;
    EXPECT_EQ(build.files.at("sprites.gob"), gob_file_bytes(expected));

    // Through the recorded palette, a plain build maps the same, and refuses
    // the pixel that nothing settles.
    build = sheetpress({"sprites"}, files);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "boingle-sheetpress: sprites.pcx: bad sheet picture: image 1: the colour #0759f8 at " +
                             std::to_string(x) + ", " + std::to_string(y) +
                             " stands at entries 7 and 250 of the palette recorded in sprites.txt\n"
                             "neither the picture nor the old bank tells which\n1 pixel in the images are such\n" +
                             plain_build_fix +
                             settled_by_old_bank("sprites.pcx", "recorded in sprites.txt", sevens, others));
    EXPECT_EQ(build.files.at("sprites.gob"), original);
    files["sprites.pcx"] = pcx_file_bytes(truecolour_picture(sheet.canvas, sheet.palette, 4));
    build = sheetpress({"sprites"}, files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.pcx: its palette is not the one recorded in sprites.txt; each colour was mapped "
                         "back to its index there\nsprites.gob build\n" +
                             settled_by_old_bank("sprites.pcx", "recorded in sprites.txt", sevens, others));
    EXPECT_EQ(build.files.at("sprites.gob"), original);
}

// A colour one level off the palette's is refused, naming --nearest, which
// then takes it to the entry it was meant as and says how far it moved.
TEST(sheetpress, nearest_maps_colours_the_palette_lacks)
{
    const palette_sheet sheet;
    file_map files = sheet.files;
    test_pcx truecolour = truecolour_picture(sheet.canvas, sheet.palette, 3);
    // Image 1's first drawn pixel (the image stands at 0, 0), one level off in red.
    const std::vector<uint8_t> &ball = sheet.bank.pixels[0];
    const size_t at =
        static_cast<size_t>(std::find_if(ball.begin(), ball.end(), [](uint8_t i) { return i != 0; }) - ball.begin());
    ASSERT_LT(at, ball.size());
    const size_t x = at % static_cast<size_t>(sheet.bank.width[0]);
    const size_t y = at / static_cast<size_t>(sheet.bank.width[0]);
    const std::string place = std::to_string(x) + ", " + std::to_string(y);
    const uint8_t index = ball[at];
    truecolour.rows[y][x] = static_cast<char>(sheet.palette.rgb[3 * index] ^ 1);
    files["sprites.pcx"] = pcx_file_bytes(truecolour);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", sheet.palette.rgb[3 * index] ^ 1,
                  sheet.palette.rgb[3 * index + 1], sheet.palette.rgb[3 * index + 2]);
    char entry[8];
    std::snprintf(entry, sizeof entry, "#%02x%02x%02x", sheet.palette.rgb[3 * index], sheet.palette.rgb[3 * index + 1],
                  sheet.palette.rgb[3 * index + 2]);
    program_result build = sheetpress({"-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out.substr(0, build.out.find("\nWarning")),
              "boingle-sheetpress: sprites.pcx: bad sheet picture: image 1: the colour " + std::string(colour) +
                  " at " + place + " is not in the palette game.pcx\n" + nearest_fix.substr(0, nearest_fix.size() - 1));
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--nearest", "-p", "game.pcx", "sprites"}, {"sprites", "--nearest"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        build = sheetpress(args, files);
        EXPECT_EQ(build.status, 0);
        const std::string note = "Warning: sprites.pcx: --nearest took 1 pixel in the images, of 1 colour that the "
                                 "palette lacks, to their nearest entries; the farthest: " +
                                 std::string(colour) + " at " + place + " (image 1) took entry " +
                                 std::to_string(index) + ", " + entry + ", 1.0 away\n";
        EXPECT_NE(build.out.find("sprites.gob build\n"), std::string::npos) << build.out;
        EXPECT_NE(build.out.find(note), std::string::npos) << build.out;
        EXPECT_EQ(build.files.at("sprites.gob"), gob_file_bytes(sheet.bank));
    }
    // Without a palette to map to, it has nothing to do.
    files["sprites.txt"] = without_palette_record(files.at("sprites.txt"));
    build = sheetpress({"--nearest", "sprites"}, files);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "boingle-sheetpress: --nearest: maps colours to a palette, and this build has none: give -p "
                         "PALETTE, or unpack again to record one\n");
}

// PNG sheets as optimisers and editors leave them: a palette cut to the
// entries in use, reordered, or with a transparency chunk.
TEST(sheetpress, plain_builds_of_rebuilt_png_palettes_build_what_was_drawn)
{
    // Few indices, up to 20, and 250, which repeats the colour of 7.
    const palette_sheet game;
    const gob_bank bank = make_bank({{6, 2, 0, 0, {1, 3, 7, 9, 20, 250, 0, 0, 7, 250, 0, 3}}});
    const std::string original = gob_file_bytes(bank);
    program_result unpack = sheetpress({"-u", "--png", "sprites", "game.pcx"},
                                       {{"sprites.gob", original}, {"game.pcx", game.files.at("game.pcx")}});
    ASSERT_EQ(unpack.status, 0);
    const std::string &description = unpack.files.at("sprites.txt");
    const sheet_palette &palette = game.palette;
    sheet_canvas canvas;
    draw_sheet_images(bank, lay_out_sheet(bank), canvas);
    const size_t highest = 250;
    test_png cut = indexed_png(canvas, palette);
    cut.plte.resize(3 * (highest + 1));
    test_png reversed = indexed_png(canvas, palette);
    for (size_t n = 0; n < 256; ++n)
        std::copy_n(&palette.rgb[3 * (255 - n)], 3, &reversed.plte[3 * n]);
    for (uint16_t &index : reversed.samples)
        index = static_cast<uint16_t>(255 - index);
    test_png transparent = cut;
    transparent.trns = {0};
    test_png with_all_entries = indexed_png(canvas, palette);
    with_all_entries.trns = {0};
    const std::string mapped = "sprites.png: its palette is not the one recorded in sprites.txt; each colour was "
                               "mapped back to its index there\n";
    // Reordered, the picture tells 7 and 250 apart only through the old bank.
    const std::string settled = settled_by_old_bank("sprites.png", "recorded in sprites.txt", 2, 2);
    const std::string unrecorded = without_palette_record(description);
    const std::string rebuilt = ", which the unpack never writes: if an editor rebuilt the palette, these indices are "
                                "not the ones drawn, and -p PALETTE builds each pixel's index from its colour\n";
    struct rebuilt_case {
        const char *what;
        const test_png &picture;
        std::string description;
        std::string out;
    };
    const rebuilt_case cases[] = {
        // The same colours at the same indices build as they are.
        {"palette cut after the highest index", cut, description, "sprites.gob build\n"},
        {"palette reversed", reversed, description, mapped + "sprites.gob build\n" + settled},
        // Index 0 fully transparent is 0, the background, all the same.
        {"a transparent background", transparent, description, "sprites.gob build\n"},
        // Without a record, the indices are taken and the build warns.
        {"palette cut, no record", cut, unrecorded,
         "sprites.gob build\nWarning: sprites.png: its palette (PLTE) has " + std::to_string(highest + 1) +
             " entries, not 256" + rebuilt},
        {"a transparency chunk, no record", transparent, unrecorded,
         "sprites.gob build\nWarning: sprites.png: its palette (PLTE) has " + std::to_string(highest + 1) +
             " entries, not 256, and it has a transparency chunk (tRNS)" + rebuilt},
        {"a transparency chunk alone, no record", with_all_entries, unrecorded,
         "sprites.gob build\nWarning: sprites.png: it has a transparency chunk (tRNS)" + rebuilt},
    };
    for (const rebuilt_case &c : cases) {
        SCOPED_TRACE(c.what);
        file_map files = {
            {"sprites.png", png_file_bytes(c.picture)}, {"sprites.txt", c.description}, {"sprites.gob", original}};
        program_result build = sheetpress({"--png", "sprites"}, files);
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, c.out);
        EXPECT_EQ(build.files.at("sprites.gob"), original);
    }

    // A check prints the same line and writes nothing.
    program_result check = sheetpress(
        {"--png", "--check", "sprites"},
        {{"sprites.png", png_file_bytes(reversed)}, {"sprites.txt", description}, {"sprites.gob", "the old bank"}});
    EXPECT_EQ(check.status, 255);
    check = sheetpress(
        {"--png", "--check", "sprites"},
        {{"sprites.png", png_file_bytes(reversed)}, {"sprites.txt", description}, {"sprites.gob", original}});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, mapped + "sprites.gob build checked, nothing written\n" + settled);
    EXPECT_EQ(check.files.at("sprites.gob"), original);

    // Reversed without a record, the indices are taken as they are: not the
    // bank drawn, and a background of index 255 around the images.
    program_result build =
        sheetpress({"--png", "sprites"}, {{"sprites.png", png_file_bytes(reversed)}, {"sprites.txt", unrecorded}});
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\nWarning: sprites.png: 102388 pixels not of index 0 lie outside every "
                         "image's rectangle, the first at 6, 0; a sprite moved or added needs its record in the "
                         "description\n");
    EXPECT_NE(build.files.at("sprites.gob"), original);
}

// A swatch drawn in an editor and saved as RGB serves as the palette file.
TEST(sheetpress, takes_a_png_swatch_as_the_palette)
{
    const palette_sheet sheet;
    test_png swatch;
    swatch.width = 16;
    swatch.height = 16;
    swatch.colour_type = png_rgb;
    swatch.samples.assign(sheet.palette.rgb.begin(), sheet.palette.rgb.end());
    file_map files = sheet.files;
    files["swatch.png"] = png_file_bytes(swatch);
    program_result unpack = sheetpress({"-u", "sprites", "swatch.png"}, files);
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.out, "");
    // Entry 250 repeats entry 7's colour; read cell by cell, it keeps its
    // place, and a build through the swatch gives the bank back.
    const std::string &picture = unpack.files.at("sprites.pcx");
    EXPECT_EQ(picture.substr(picture.size() - 768), std::string(sheet.palette.rgb.begin(), sheet.palette.rgb.end()));
    EXPECT_EQ(unpack.files.at("sprites.txt"), sheet.files.at("sprites.txt"));
    file_map truecolour = unpack.files;
    truecolour["sprites.pcx"] = pcx_file_bytes(truecolour_picture(sheet.canvas, sheet.palette, 3));
    const program_result through_swatch = sheetpress({"-p", "swatch.png", "sprites"}, truecolour);
    EXPECT_EQ(through_swatch.status, 0);
    EXPECT_EQ(through_swatch.out.substr(0, 18), "sprites.gob build\n");
    EXPECT_EQ(through_swatch.files.at("sprites.gob"), gob_file_bytes(sheet.bank));

    // A swatch of another shape is read in pixel order, and then the
    // repeated colour is taken once: 250 to 255 move up one, 255 is black.
    test_png row = swatch;
    row.width = 32;
    row.height = 8;
    files["swatch.png"] = png_file_bytes(row);
    unpack = sheetpress({"-u", "sprites", "swatch.png"}, files);
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.out, "Warning: swatch.png: it is not a swatch of 256 equal cells of one colour each, so its 255 "
                          "distinct colours were taken in pixel order: a colour that stands at several entries of the "
                          "game's palette is taken once, and the entries after it move up\n");
    sheet_palette expected = sheet.palette;
    std::copy(sheet.palette.rgb.begin() + 3 * 251, sheet.palette.rgb.end(), expected.rgb.begin() + 3 * 250);
    std::fill(expected.rgb.end() - 3, expected.rgb.end(), 0);
    const std::string &shifted = unpack.files.at("sprites.pcx");
    EXPECT_EQ(shifted.substr(shifted.size() - 768), std::string(expected.rgb.begin(), expected.rgb.end()));

    // Saved indexed, with the entries in another order than the swatch
    // shows them, the palette's order is taken, and the build says so.
    test_png indexed = swatch;
    indexed.colour_type = png_indexed;
    indexed.plte.clear();
    for (size_t n = 0; n < 256; ++n)
        indexed.plte.append(reinterpret_cast<const char *>(&sheet.palette.rgb[3 * (255 - n)]), 3);
    indexed.samples.clear();
    for (size_t n = 0; n < 256; ++n)
        indexed.samples.push_back(static_cast<uint16_t>(255 - n));
    file_map with_indexed = sheet.files;
    with_indexed["swatch.png"] = png_file_bytes(indexed);
    with_indexed.erase("sprites.gob");
    program_result build = sheetpress({"-p", "swatch.png", "sprites"}, with_indexed);
    EXPECT_EQ(build.status, 0);
    char last[8];
    char first[8];
    std::snprintf(last, sizeof last, "#%02x%02x%02x", sheet.palette.rgb[765], sheet.palette.rgb[766],
                  sheet.palette.rgb[767]);
    std::snprintf(first, sizeof first, "#%02x%02x%02x", sheet.palette.rgb[0], sheet.palette.rgb[1],
                  sheet.palette.rgb[2]);
    EXPECT_NE(build.out.find("\nWarning: swatch.png: its pixels show the colours of its palette (PLTE) in another "
                             "order than the palette holds them; the palette's order was taken, in which colour 1 "
                             "is " +
                             std::string(last) + ", not " + first +
                             " as in the pixels (a PNG without a palette is read in pixel order)\n"),
              std::string::npos)
        << build.out;

    swatch.width = 17;
    swatch.samples.resize(17 * 16 * 3, 0);
    for (size_t n = 256; n < 272; ++n)
        swatch.samples[3 * n] = static_cast<uint16_t>(n - 255);
    files["swatch.png"] = png_file_bytes(swatch);
    const std::string gob = files.at("sprites.gob");
    expect_failure({"more than 256 colours",
                    {"-u", "sprites", "swatch.png"},
                    files,
                    {},
                    "boingle-sheetpress: swatch.png: bad palette file: it is a PNG picture without a palette (PLTE), "
                    "read as a swatch of "
                    "its pixels' colours, but they are 271, more than the 256 of a palette\n",
                    {"game.pcx", "sprites.gob", "sprites.pcx", "sprites.txt", "swatch.png"}});
}

// Warnings come after the build's own lines and change neither the bank nor
// the status.
TEST(sheetpress, warns_of_a_description_that_may_not_say_what_was_meant)
{
    const file_map sheet = unpacked(small_bank);
    std::string edited = small_description;
    edited.replace(edited.find("image: 2\nx: 5\n"), 14, "image: 2\nX: 5\nx: 05\n");
    edited.replace(edited.find("y: 0\nwidth: 1"), 5, "");
    const file_map files = {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", edited}};
    program_result build = sheetpress({"sprites"}, files);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n"
                         "Warning: sprites.txt: line 12: \"X:\" is not a key that is read, so it and its value 5 are "
                         "passed over\n"
                         "Warning: sprites.txt: line 17: image 2 has no \"y:\" line of its own; it is cut at y 0, "
                         "from line 5\n");
    // The bank is unchanged because the y carried over from image 1 is 0, which is also where
    // image 2 lies.
    EXPECT_EQ(build.files.at("sprites.gob"), sheet.at("sprites.gob"));

    // After a failure, what was found before it.
    edited.replace(edited.find("width: 1"), 1, "W");
    build = sheetpress({"sprites"}, {{"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", edited}});
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "Parse error in sprites.txt\n"
                         "line 17: image 2 has no \"width:\" line before its \"hotspot_y:\" line\n"
                         "Warning: sprites.txt: line 12: \"X:\" is not a key that is read, so it and its value 5 are "
                         "passed over\n"
                         "Warning: sprites.txt: line 14: \"Width:\" is not a key that is read, so it and its value 1 "
                         "are passed over\n");
    // No bank is left by the failed build.
    EXPECT_EQ(names(build.files), (std::vector<std::string>{"sprites.pcx", "sprites.txt"}));
}

TEST(sheetpress, notes_a_bank_that_unpacks_to_a_sheet_of_another_size)
{
    const file_map sheet = unpacked(small_bank);
    const file_map larger = unpacked(make_bank(std::vector<test_image>(64, test_image{40, 32, 0, 0, {}})));
    sheet_canvas widest;
    resize_sheet_canvas(widest, 16384, 1);
    struct size_case {
        std::string picture;
        std::string description;
        std::string line;
        uint32_t width, height; // of the next unpack's sheet; 0: it has none
    };
    // Side by side, without the cells' margins.
    std::string many = "num_images: 133\n";
    for (int image = 0; image < 133; ++image)
        many += "image: " + std::to_string(image + 1) + " x: " + std::to_string(image % 13 * 30) +
                " y: " + std::to_string(image / 13 * 20) + " width: 30 height: 20 hotspot_x: 0 hotspot_y: 0\n";
    const size_case cases[] = {
        {sheet.at("sprites.pcx"), "num_images: 1\nimage: 1 x: 0 y: 0 width: 400 height: 2 hotspot_x: 0 hotspot_y: 0\n",
         "Note: sprites.gob: the next unpack lays it out on a 402 x 256 sheet, larger than the 400 x 256 of "
         "sprites.pcx: the cells are 402 x 4, the largest width 400 (image 1) and height 2 (image 1) plus 2, in 1 "
         "column and 1 row",
         402, 256},
        {sheet.at("sprites.pcx"), many,
         "Note: sprites.gob: the next unpack lays it out on a 400 x 264 sheet, larger than the 400 x 256 of "
         "sprites.pcx: the cells are 32 x 22, the largest width 30 (image 1) and height 20 (image 1) plus 2, in 12 "
         "columns and 12 rows",
         400, 264},
        {larger.at("sprites.pcx"), "num_images: 1\nimage: 1 x: 0 y: 0 width: 40 height: 32 hotspot_x: 0 hotspot_y: 0\n",
         "Warning: sprites.pcx: 80325 pixels not of index 0 lie outside every image's rectangle, the first at 42, 0; a "
         "sprite moved or added needs its record in the description\n"
         "Note: sprites.gob: the next unpack lays it out on a 400 x 256 sheet, not the 400 x 272 of sprites.pcx: the "
         "cells are 42 x 34, the largest width 40 (image 1) and height 32 (image 1) plus 2, in 9 columns and 1 row",
         400, 256},
        {picture_file_bytes(widest),
         "num_images: 1\nimage: 1 x: 0 y: 0 width: 16383 height: 1 hotspot_x: 0 hotspot_y: 0\n",
         "Warning: sprites.gob: it will not unpack again, as the sheet would be 16385 x 256 pixels, more than 16384 x "
         "16384: the cells are 16385 x 3, the largest width 16383 (image 1) and height 1 (image 1) plus 2, in 1 "
         "column and 1 row",
         0, 0},
    };
    for (const size_case &c : cases) {
        SCOPED_TRACE(c.line);
        program_result build = sheetpress({"sprites"}, {{"sprites.pcx", c.picture}, {"sprites.txt", c.description}});
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, "sprites.gob build\n" + c.line + "\n");
        ASSERT_EQ(build.files.count("sprites.gob"), 1u);
        // What the line foretells.
        program_result unpack = sheetpress({"-u", "sprites"}, {{"sprites.gob", build.files.at("sprites.gob")}});
        EXPECT_EQ(unpack.status, c.width == 0 ? 255 : 0);
        if (c.width != 0) {
            EXPECT_EQ(picture_size(unpack.files.at("sprites.pcx"), false), std::make_pair(c.width, c.height));
        }
    }
    // A sheet of the size that the bank unpacks to says nothing of it.
    file_map again = larger;
    again.erase("sprites.gob");
    program_result build = sheetpress({"sprites"}, again);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n");
}

TEST(sheetpress, refuses_to_build_through_a_palette_it_cannot_use)
{
    const palette_sheet sheet;
    file_map files = sheet.files;
    files["sprites.gob"] = "an older bank";
    test_pcx edited = truecolour_picture(sheet.canvas, sheet.palette, 3);
    // Image 3 (the ring of 7s, 24 x 24) lies at 84, 0; its top-left pixel becomes #c8a036.
    edited.rows[0][84] = '\xc8';
    edited.rows[0][400 + 84] = '\xa0';
    edited.rows[0][800 + 84] = '\x36';
    file_map with_edit = files;
    with_edit["sprites.pcx"] = pcx_file_bytes(edited);
    file_map with_directory = files;
    with_directory["game/x"] = "";
    file_map narrower = files;
    narrower["sprites.pcx"][9] = 0;
    file_map unrecorded = with_edit;
    unrecorded["sprites.txt"] = without_palette_record(files.at("sprites.txt"));
    const std::vector<std::string> all = {"game.pcx", "sprites.gob", "sprites.pcx", "sprites.txt"};
    const failing_run cases[] = {
        {"colour not in the palette",
         {"-p", "game.pcx", "sprites"},
         with_edit,
         {},
         "boingle-sheetpress: sprites.pcx: bad sheet picture: image 3: the colour #c8a036 at 84, 0 is not in the "
         "palette game.pcx\n" +
             nearest_fix,
         all},
        {"no palette file",
         {"-p", "lost.pcx", "sprites"},
         files,
         {},
         "Couldn't open file lost.pcx\nNo such file or directory\n",
         all},
        {"no palette in the file",
         {"-p", "sprites.txt", "sprites"},
         files,
         {},
         "boingle-sheetpress: sprites.txt: bad palette file: it is not a palette file of a kind that is read\n"
         "those are a file that ends in a 256-colour PCX palette, a PNG picture,\n"
         "a JASC-PAL or GIMP palette, or 768 bytes of red, green, blue (772 with a colour count)\n",
         all},
        {"palette file is a directory",
         {"-p", "game", "sprites"},
         with_directory,
         {},
         "Couldn't open file game\nit is a directory, not a regular file\n",
         {"game.pcx", "game/x", "sprites.gob", "sprites.pcx", "sprites.txt"}},
        {"a picture narrower than its description",
         {"-p", "game.pcx", "sprites"},
         narrower,
         {},
         "Parse error in sprites.txt\nline 41: image 5: the 16 x 16 rectangle at 168, 0 reaches outside the 144 x "
         "256 sheet; the records need a sheet of at least 344 x 256\n",
         all},
        // A plain build maps a truecolour sheet through the recorded palette,
        // which lacks the colour too.
        {"plain build of a truecolour sheet",
         {"sprites"},
         with_edit,
         {},
         "boingle-sheetpress: sprites.pcx: bad sheet picture: image 3: the colour #c8a036 at 84, 0 is not in the "
         "palette recorded in "
         "sprites.txt\n" +
             nearest_fix + plain_build_fix,
         all},
        // Without a record it takes only the 8-bit sheet, and says how to build the rest.
        {"plain build of a truecolour sheet without a recorded palette",
         {"sprites"},
         unrecorded,
         {},
         "boingle-sheetpress: sprites.pcx: bad sheet picture: it has 8 bits per pixel in 3 planes, not 8 in 1 plane\n"
         "-p PALETTE builds "
         "it through the game's palette\n",
         all},
    };
    for (const failing_run &c : cases)
        expect_failure(c);
}

// The PNG sheet that write_png_sheet makes of the canvas.
std::string png_sheet_bytes(const sheet_canvas &canvas, const sheet_palette *palette)
{
    temp_dir dir;
    const std::string path = dir.path + "/sheet.png";
    EXPECT_EQ(write_to_file(path, [&](FILE *out) { return write_png_sheet(out, canvas, palette); }).status,
              sheet_status::ok);
    return read_file(path);
}

TEST(sheetpress, unpacks_and_builds_png_sheets_with_the_options_anywhere)
{
    const palette_sheet sheet;
    const std::string original = gob_file_bytes(sheet.bank);
    const file_map start = {{"sprites.gob", original}, {"game.pcx", sheet.files.at("game.pcx")}};
    const std::string png = png_sheet_bytes(sheet.canvas, &sheet.palette);
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"-u", "--png", "sprites", "game.pcx"},
                                               {"--png", "-u", "sprites", "game.pcx"},
                                               {"-u", "sprites", "--png", "game.pcx"},
                                               {"-unpack", "sprites", "game.pcx", "--png"},
                                               {"--unpack", "--png", "sprites", "--", "game.pcx"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        program_result unpack = sheetpress(args, start);
        EXPECT_EQ(unpack.status, 0);
        EXPECT_EQ(unpack.out, "");
        EXPECT_EQ(names(unpack.files),
                  (std::vector<std::string>{"game.pcx", "sprites.gob", "sprites.png", "sprites.txt"}));
        EXPECT_EQ(unpack.files["sprites.png"], png);
        EXPECT_EQ(unpack.files["sprites.txt"], sheet.files.at("sprites.txt"));
    }
    // Without a palette the picture holds the grey ramp.
    program_result grey = sheetpress({"-u", "sprites", "--png"}, start);
    EXPECT_EQ(grey.status, 0);
    EXPECT_EQ(grey.files["sprites.png"], png_sheet_bytes(sheet.canvas, nullptr));

    const file_map png_sheet = {
        {"sprites.png", png}, {"sprites.txt", sheet.files.at("sprites.txt")}, {"game.pcx", sheet.files.at("game.pcx")}};
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--png", "sprites"},
                                               {"sprites", "--png"},
                                               {"--pn", "sprites"},
                                               {"--png", "-p", "game.pcx", "sprites"},
                                               {"-p", "game.pcx", "--png", "sprites"},
                                               {"sprites", "-p", "game.pcx", "--png"},
                                               {"--png", "sprites", "-p", "game.pcx"},
                                               {"--png", "--", "sprites"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        program_result build = sheetpress(args, png_sheet);
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, "sprites.gob build\n");
        EXPECT_EQ(build.err, "");
        EXPECT_EQ(build.files["sprites.gob"], original);
    }

    // -p after the base name of a PCX sheet too.
    file_map pcx_sheet = sheet.files;
    pcx_sheet.erase("sprites.gob");
    program_result build = sheetpress({"sprites", "-p", "game.pcx"}, pcx_sheet);
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "sprites.gob build\n");
    EXPECT_EQ(build.files["sprites.gob"], original);
}

TEST(sheetpress, warns_when_a_picture_of_the_base_name_is_newer_than_the_sheet)
{
    // After -u --png over an older unpack, a build without --png would take
    // the old PCX picture, not the PNG that was edited; after GIMP's Ctrl+S,
    // the picture saved is the .xcf one.
    const palette_sheet sheet;
    const std::string original = gob_file_bytes(sheet.bank);
    const std::string png = png_sheet_bytes(sheet.canvas, &sheet.palette);
    struct time_case {
        std::vector<std::string> args;
        std::map<std::string, time_t> times; // besides sprites.pcx and sprites.png
        std::string warnings;
    };
    const std::string pcx_read = "it is newer than sprites.pcx, which this build read; ";
    const std::string png_read = "it is newer than sprites.png, which this build read; ";
    const time_case cases[] = {
        {{"sprites"},
         {{"sprites.pcx", 1000}, {"sprites.png", 2000}},
         "Warning: sprites.png: " + pcx_read + "--png builds from it\n"},
        {{"sprites", "--png"},
         {{"sprites.pcx", 2000}, {"sprites.png", 1000}},
         "Warning: sprites.pcx: " + png_read + "a build without --png builds from it\n"},
        {{"sprites"}, {{"sprites.pcx", 2000}, {"sprites.png", 1000}}, ""},
        {{"sprites", "--png"}, {{"sprites.pcx", 1000}, {"sprites.png", 1000}}, ""},
        {{"sprites"},
         {{"sprites.pcx", 1000},
          {"sprites.png", 999},
          {"sprites.xcf", 1001},
          {"sprites.kra", 1000},
          {"sprites.ora", 999}},
         "Warning: sprites.xcf: " + pcx_read + "export it as sprites.pcx to build from it\n"},
        {{"sprites", "--png"},
         {{"sprites.png", 1000},
          {"sprites.pcx", 3000},
          {"sprites.ora", 3000},
          {"sprites.psd", 3000},
          {"sprites.aseprite", 3000},
          {"sprites.ase", 3000},
          {"sprites.jpg", 3000},
          {"sprites.jpeg", 3000},
          {"sprites.gif", 3000},
          {"sprites.bmp", 3000},
          {"sprites.kra", 3000},
          {"sprites.tga", 3000},
          {"sprites.tif", 3000},
          {"sprites.webp", 3000},
          {"other.xcf", 3000}},
         "Warning: sprites.pcx: " + png_read + "a build without --png builds from it\n" +
             [&png_read] {
                 std::string lines;
                 for (const char *kind :
                      {"kra", "ora", "psd", "aseprite", "ase", "jpg", "jpeg", "gif", "bmp", "tga", "tif", "webp"})
                     lines += std::string("Warning: sprites.") + kind + ": " + png_read +
                              "export it as sprites.png to build from it\n";
                 return lines;
             }()},
    };
    for (const time_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        temp_dir dir;
        write_file(dir.path + "/sprites.pcx", sheet.files.at("sprites.pcx"));
        write_file(dir.path + "/sprites.png", png);
        write_file(dir.path + "/sprites.txt", sheet.files.at("sprites.txt"));
        for (const auto &[name, when] : c.times) {
            if (name != "sprites.pcx" && name != "sprites.png")
                write_file(dir.path + "/" + name, "an editor's own file");
            const timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir.path + "/" + name).c_str(), times, 0), 0);
        }
        program_run run;
        run.program = SHEETPRESS;
        run.args = c.args;
        run.dir = dir.path;
        program_result build = run_program(run);
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, "sprites.gob build\n" + c.warnings);
        EXPECT_EQ(build.files["sprites.gob"], original);
    }
}

TEST(sheetpress, builds_png_sheets_of_colours_through_a_palette)
{
    const palette_sheet sheet;
    file_map files = sheet.files;
    files.erase("sprites.gob");
    files.erase("sprites.pcx");
    gob_bank expected = sheet.bank;
    size_t sevens = 0;
    for (std::vector<uint8_t> &pixels : expected.pixels)
        for (uint8_t &index : pixels) {
            index = index == 250 ? 7 : index;
            sevens += index == 7;
        }
    const std::string shared = "sprites.gob build\nWarning: sprites.png: the colour #0759f8 stands at entries 7 and "
                               "250 of the palette game.pcx; its " +
                               std::to_string(sevens) + " pixels in the images became index 7\n";

    // Every pixel of index 0 made transparent, in a colour of its own, as an
    // editor leaves a transparent background: it builds as index 0.
    test_png rgba = colour_png(sheet.canvas, sheet.palette, png_rgba, 16);
    for (size_t p = 0; p < sheet_canvas_size; ++p)
        if (sheet.canvas.bytes[p] == 0) {
            rgba.samples[4 * p] = 0x1234;
            rgba.samples[4 * p + 3] = 0;
        }
    test_png interlaced = colour_png(sheet.canvas, sheet.palette, png_rgb, 8);
    interlaced.interlaced = true;
    for (const test_png *png : {&rgba, &interlaced}) {
        files["sprites.png"] = png_file_bytes(*png);
        program_result build = sheetpress({"--png", "-p", "game.pcx", "sprites"}, files);
        EXPECT_EQ(build.status, 0);
        EXPECT_EQ(build.out, shared);
        EXPECT_EQ(build.files["sprites.gob"], gob_file_bytes(expected));
    }

    // A pixel of image 3 (the ring of 7s at 84, 0) half transparent: a
    // colour that the palette lacks.
    const size_t ring = 2 * 400 + 84 + 10;
    ASSERT_EQ(sheet.canvas.bytes[ring], 7);
    rgba.samples[4 * ring + 3] = 0x8000;
    files["sprites.png"] = png_file_bytes(rgba);
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x80", sheet.palette.rgb[21], sheet.palette.rgb[22],
                  sheet.palette.rgb[23]);
    program_result build = sheetpress({"--png", "-p", "game.pcx", "sprites"}, files);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "boingle-sheetpress: sprites.png: bad sheet picture: image 3: the colour " +
                             std::string(colour) + " at 94, 2 is not in the palette game.pcx\n" + nearest_fix);
    EXPECT_EQ(build.files.count("sprites.gob"), 0u);
}

// A sheet picture that holds another kind of picture than its name says is
// named by its kind, with what to do, plain and with -p alike.
TEST(sheetpress, names_the_kind_of_picture_that_a_sheet_picture_holds)
{
    const file_map sheet = unpacked(small_bank);
    const std::string png = png_sheet_bytes(sheet_canvas{}, nullptr);
    const std::string cannot = "a lossy kind cannot be built: save the sheet as PCX or PNG";
    const std::string layered = "a layered kind cannot be built: export the sheet as PCX or PNG";
    const std::string not_read = "that kind is not read: save the sheet as PCX or PNG";
    struct kind_case {
        std::string bytes;
        bool png; // read as a PNG sheet
        std::string reason;
    };
    const kind_case cases[] = {
        {png, false, "it is a PNG picture, not a PCX one\nrename it to sprites.png and build with --png"},
        {sheet.at("sprites.pcx"), true,
         "it is a PCX picture, not a PNG one\nrename it to sprites.pcx and build without --png"},
        {"\xff\xd8\xff\xe0"
         "JFIF",
         false, "it is a JPEG picture, not a PCX one\n" + cannot},
        {"\xff\xd8\xff\xe1"
         "Exif",
         true, "it is a JPEG picture, not a PNG one\n" + cannot},
        {"GIF89a\x90\x01", false, "it is a GIF picture, not a PCX one\n" + not_read},
        {"BM\x36\x90\x01", false, "it is a BMP picture, not a PCX one\n" + not_read},
        {"gimp xcf v011", false, "it is a GIMP XCF picture, not a PCX one\n" + layered},
        {"gimp xcf file", true, "it is a GIMP XCF picture, not a PNG one\n" + layered},
        {"8BPS", false, "it is a Photoshop PSD picture, not a PCX one\n" + layered},
        {"PK\x03\x04mimetypeimage/openraster", true, "it is a Krita or OpenRaster picture, not a PNG one\n" + layered},
        {std::string("RIFF\x10\0\0\0WEBPVP8L", 16), true, "it is a WebP picture, not a PNG one\n" + not_read},
        {std::string("II*\0\x08", 5), false, "it is a TIFF picture, not a PCX one\n" + not_read},
        // A TGA header: no colour map, truecolour run-length encoded, 400 x 256, 24 bits.
        {bytes_of({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 1, 0, 1, 24, 0}), false,
         "it is a TGA picture, not a PCX one\n" + not_read},
        {"hello", false, "it is not an 8-bit, one-plane PCX picture"},
    };
    for (const kind_case &c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string picture = c.png ? "sprites.png" : "sprites.pcx";
        for (const bool through_palette : {false, true}) {
            std::vector<std::string> args = {"sprites"};
            if (c.png)
                args.push_back("--png");
            if (through_palette)
                args.insert(args.end(), {"-p", "game.pcx"});
            program_result build = sheetpress(
                args, {{picture, c.bytes}, {"sprites.txt", small_description}, {"game.pcx", sheet.at("sprites.pcx")}});
            EXPECT_EQ(build.status, 255);
            // -p reads every kind of PCX picture, so only the PCX sheet's
            // own refusal differs.
            const std::string reason = through_palette && c.reason == "it is not an 8-bit, one-plane PCX picture"
                                           ? "it is not a PCX picture"
                                           : c.reason;
            EXPECT_EQ(build.out, "boingle-sheetpress: " + picture + ": bad sheet picture: " + reason + "\n");
            EXPECT_EQ(build.files.count("sprites.gob"), 0u);
        }
    }
}

TEST(sheetpress, refuses_png_sheets_and_palettes_it_cannot_use)
{
    const palette_sheet sheet;
    const std::string png = png_sheet_bytes(sheet.canvas, &sheet.palette);
    const std::string &description = sheet.files.at("sprites.txt");
    const std::string &pcx = sheet.files.at("sprites.pcx");
    const std::string &game = sheet.files.at("game.pcx");
    test_png wide = indexed_png(sheet_canvas{}, sheet.palette);
    wide.width = 16385;
    wide.height = 1;
    wide.samples.resize(16385);
    std::string damaged = png;
    damaged[8 + 8 + 13] ^= 1;
    const std::string rgb = png_file_bytes(colour_png(sheet.canvas, sheet.palette, png_rgb, 8));
    const std::string not_built_through_itself = "\n-p takes the palette that the sheet was drawn with\n";
    const failing_run cases[] = {
        {"the sheet picture as its own palette",
         {"-p", "sprites.pcx", "sprites"},
         {{"sprites.pcx", pcx}, {"sprites.txt", description}},
         {},
         "boingle-sheetpress: sprites.pcx: cannot build through its palette: it is the sheet picture sprites.pcx "
         "itself" +
             not_built_through_itself,
         {"sprites.pcx", "sprites.txt"}},
        {"the sheet picture as its own palette, by another name",
         {"sprites", "-p", "colours.pcx"},
         {{"sprites.pcx", pcx}, {"sprites.txt", description}},
         {{"colours.pcx", "sprites.pcx"}},
         "boingle-sheetpress: colours.pcx: cannot build through its palette: it is the sheet picture sprites.pcx "
         "itself" +
             not_built_through_itself,
         {"sprites.pcx", "sprites.txt"}},
        {"the PNG sheet as its own palette",
         {"--png", "sprites", "-p", "./sprites.png"},
         {{"sprites.png", png}, {"sprites.txt", description}},
         {},
         "boingle-sheetpress: ./sprites.png: cannot build through its palette: it is the sheet picture sprites.png "
         "itself" +
             not_built_through_itself,
         {"sprites.png", "sprites.txt"}},
        {"a PCX sheet missing beside a PNG one",
         {"sprites"},
         {{"sprites.png", png}, {"sprites.txt", description}},
         {},
         "Couldn't open file sprites.pcx\nNo such file or directory\nsprites.png is there: --png builds from it\n",
         {"sprites.png", "sprites.txt"}},
        {"a PNG sheet missing beside a PCX one",
         {"-p", "game.pcx", "sprites", "--png"},
         {{"sprites.pcx", pcx}, {"sprites.txt", description}, {"game.pcx", game}},
         {},
         "Couldn't open file sprites.png\nNo such file or directory\nsprites.pcx is there: a build without --png "
         "builds from it\n",
         {"game.pcx", "sprites.pcx", "sprites.txt"}},
        // Entries 7 and 250 share a colour, and with no old bank nothing
        // tells which of them a pixel was.
        {"a plain build of an RGB sheet",
         {"--png", "sprites"},
         {{"sprites.png", rgb}, {"sprites.txt", description}},
         {},
         "boingle-sheetpress: sprites.png: bad sheet picture: image 1: the colour #0759f8 at 11, 1 stands at entries 7 "
         "and 250 of the "
         "palette recorded in sprites.txt\nneither the picture nor the old bank tells which\n488 pixels in the "
         "images are such\n" +
             plain_build_fix,
         {"sprites.png", "sprites.txt"}},
        {"a plain build of an RGB sheet without a recorded palette",
         {"--png", "sprites"},
         {{"sprites.png", rgb}, {"sprites.txt", without_palette_record(description)}},
         {},
         "boingle-sheetpress: sprites.png: bad sheet picture: it is an RGB PNG of 8 bits per channel, not an indexed "
         "one\n-p PALETTE "
         "builds it through the game's palette\n",
         {"sprites.png", "sprites.txt"}},
        {"a sheet wider than the largest",
         {"--png", "-p", "game.pcx", "sprites"},
         {{"sprites.png", png_file_bytes(wide)}, {"sprites.txt", description}, {"game.pcx", game}},
         {},
         "boingle-sheetpress: sprites.png: bad sheet picture: it is 16385 x 1 pixels, more than the 16384 x 16384 of a "
         "sheet\n",
         {"game.pcx", "sprites.png", "sprites.txt"}},
        {"a damaged sheet",
         {"--png", "sprites"},
         {{"sprites.png", damaged}, {"sprites.txt", description}, {"sprites.gob", "an older bank"}},
         {},
         "boingle-sheetpress: sprites.png: bad sheet picture: libpng finds it damaged: IHDR: CRC error\n",
         {"sprites.gob", "sprites.png", "sprites.txt"}},
        {"a PNG picture that cannot be created",
         {"-u", "sprites", "--png"},
         {{"sprites.gob", gob_file_bytes(sheet.bank)}, {"sprites.png/x", ""}},
         {},
         "Couldn't open file sprites.png\nit is a directory, not a regular file\n",
         {"sprites.gob", "sprites.png/x"}},
    };
    for (const failing_run &c : cases)
        expect_failure(c);
}

} // namespace

TEST(sheetpress, closed_standard_streams_reach_no_file_of_its_own)
{
    // A closed descriptor would be the first file opened; the build's
    // message would then land in the bank it writes.
    const std::string original = gob_file_bytes(small_bank);
    file_map sheet = unpacked(small_bank);
    for (int fd : {0, 1, 2}) {
        program_run run;
        run.program = SHEETPRESS;
        run.args = {"-u", "sprites"};
        run.files = {{"sprites.gob", original}};
        run.closed_fds = {fd};
        program_result unpack = run_program(run);
        EXPECT_EQ(unpack.status, 0) << fd;
        EXPECT_EQ(unpack.files, sheet) << fd;

        run.args = {"sprites"};
        run.files = sheet;
        run.files.erase("sprites.gob");
        program_result build = run_program(run);
        // Its one line lost, a build fails and writes nothing.
        EXPECT_EQ(build.status, fd == 1 ? 255 : 0) << fd;
        EXPECT_EQ(build.out, fd == 1 ? "" : "sprites.gob build\n") << fd;
        EXPECT_EQ(build.files.count("sprites.gob"), fd == 1 ? 0u : 1u) << fd;
        if (fd != 1) {
            EXPECT_EQ(build.files.at("sprites.gob"), original) << fd;
        }

        run.program = SAMPLE_BANK;
        run.args = {"bank.gob", "colours.pcx"};
        run.files = {};
        program_result sample = run_program(run);
        EXPECT_EQ(sample.status, 0) << fd;
        EXPECT_EQ(sample.files.at("bank.gob"), gob_file_bytes(draw_sample_bank())) << fd;
        EXPECT_EQ(sample.files.size(), 2u) << fd;
    }
}
