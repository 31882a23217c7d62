// SPDX-License-Identifier: MIT
// Runs of the built boingle-sheetpress that could destroy the user's files:
// outputs that are inputs through links, a file-size limit, a stop signal,
// two runs at once, and names that a terminal would act on.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "sample_bank.h"
#include "sheet_description.h"
#include "sheet_png.h"
#include "sheet_test_helpers.h"
#include "sheetpress_run.h"

namespace {

const gob_bank bank = make_bank({{3, 2, -1, 5, {1, 2, 3, 4, 5, 6}}, {1, 1, 0, 0, {200}}});

file_map unpacked_sheet()
{
    const program_result unpack = sheetpress({"-u", "sprites"}, {{"sprites.gob", gob_file_bytes(bank)}});
    EXPECT_EQ(unpack.status, 0);
    return unpack.files;
}

// An output that is one of the run's inputs, or another of its outputs,
// under another name is refused before anything is written: it would
// replace what the run reads.
TEST(sheetpress_safety, refuses_an_output_that_is_an_input_through_a_link)
{
    const file_map sheet = unpacked_sheet();
    const std::string palette(768, '\x07');
    struct clash_case {
        std::vector<std::string> args;
        file_map files;
        file_map links;
        std::string out;
    };
    const std::string me = "boingle-sheetpress: ";
    const std::string reads = ", which this run reads; nothing was written\n";
    const file_map bank_alone = {{"sprites.gob", sheet.at("sprites.gob")}, {"colours.pal", palette}};
    const file_map sheet_alone = {
        {"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", sheet.at("sprites.txt")}, {"colours.pal", palette}};
    const clash_case cases[] = {
        {{"-u", "sprites", "colours.pal"},
         bank_alone,
         {{"sprites.pcx", "sprites.gob"}},
         me + "sprites.pcx: is the same file as sprites.gob" + reads},
        {{"-u", "sprites", "colours.pal"},
         bank_alone,
         {{"sprites.txt", "sprites.gob"}},
         me + "sprites.txt: is the same file as sprites.gob" + reads},
        {{"-u", "--png", "sprites", "colours.pal"},
         bank_alone,
         {{"sprites.png", "colours.pal"}},
         me + "sprites.png: is the same file as colours.pal" + reads},
        {{"-u", "sprites"},
         bank_alone,
         {{"sprites.pcx", "sheet"}, {"sprites.txt", "sheet"}, {"sheet", "colours.pal"}},
         me + "sprites.txt: is the same file as sprites.pcx, which this run writes too; nothing was written\n"},
        {{"sprites"},
         sheet_alone,
         {{"sprites.gob", "sprites.pcx"}},
         me + "sprites.gob: is the same file as sprites.pcx" + reads},
        {{"sprites"},
         sheet_alone,
         {{"sprites.gob", "sprites.txt"}},
         me + "sprites.gob: is the same file as sprites.txt" + reads},
        {{"-p", "colours.pal", "sprites"},
         sheet_alone,
         {{"sprites.gob", "colours.pal"}},
         me + "sprites.gob: is the same file as colours.pal" + reads},
    };
    for (const clash_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.links));
        const program_result result = sheetpress(c.args, c.files, c.links);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        // Every file as it was: the links still lead to them.
        EXPECT_EQ(result.files.size(), c.files.size());
        for (const auto &[name, bytes] : c.files)
            EXPECT_EQ(result.files.at(name), bytes) << name;
    }
    // A hard link is the same file too.
    temp_dir dir;
    for (const auto &[name, bytes] : sheet)
        write_file(dir.path + "/" + name, bytes);
    std::filesystem::remove(dir.path + "/sprites.gob");
    ASSERT_EQ(link((dir.path + "/sprites.txt").c_str(), (dir.path + "/sprites.gob").c_str()), 0);
    program_run run;
    run.program = SHEETPRESS;
    run.args = {"sprites"};
    run.dir = dir.path;
    const program_result hard = run_program(run);
    EXPECT_EQ(hard.status, 255);
    EXPECT_EQ(hard.out, me + "sprites.gob: is the same file as sprites.txt" + reads);
    EXPECT_EQ(hard.files.at("sprites.txt"), sheet.at("sprites.txt"));
}

// Under a file-size limit the write fails and is reported, instead of the
// limit's signal ending the run; the old files stay.
TEST(sheetpress_safety, a_file_size_limit_fails_the_write_and_keeps_the_old_files)
{
    const file_map sheet = unpacked_sheet();
    const file_map old = {{"sprites.gob", sheet.at("sprites.gob")},
                          {"sprites.pcx", "old picture\n"},
                          {"sprites.txt", "old description\n"}};
    program_run run;
    run.program = "/bin/sh";
    // 50 blocks of 512 bytes: less than the 103 KB picture.
    run.args = {"-c", "ulimit -f 50 && exec \"$0\" -u sprites", SHEETPRESS};
    run.files = old;
    const program_result result = run_program(run);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "boingle-sheetpress: sprites.pcx: cannot write: File too large\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.files, old);
}

// The directory's lock taken by hand, as another run holds it while it
// publishes a pair.
struct held_lock {
    int fd = -1;
    explicit held_lock(const std::string &dir) : fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
    }
    ~held_lock() { close(fd); }
};

// Whether the process has a descriptor open on `dir`: the converter opens
// the directory of its files only once its signal handlers are in place.
bool has_directory_open(pid_t pid, const std::string &dir)
{
    std::error_code error;
    // Until the exec, the child holds the test's own descriptors.
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) !=
        std::filesystem::canonical(SHEETPRESS))
        return false;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unread;
        if (std::filesystem::read_symlink(entry.path(), unread) == std::filesystem::canonical(dir))
            return true;
    }
    return false;
}

struct child_run {
    int status = -1;
    std::string out;
};

// Runs the converter in `dir` with its standard output in `dir`/out, sends
// it `signal` once it has its files' directory open, and waits for it.
child_run run_and_signal(const std::string &dir, const std::vector<std::string> &args, int signal)
{
    const std::string out_path = dir + "/../out";
    const pid_t pid = fork();
    if (pid == 0) {
        // As a terminal would start it, whatever the test runner ignores.
        std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        std::vector<char *> argv = {const_cast<char *>(SHEETPRESS)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(SHEETPRESS, argv.data());
        _exit(127);
    }
    child_run run;
    for (int waited = 0; waited < 60000 && !has_directory_open(pid, dir); waited += 5)
        usleep(5000);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_path);
    return run;
}

// A stop signal while the new files are complete but not yet published
// (the lock held elsewhere keeps the run there) ends the run with the old
// files as they were and nothing else beside them.
TEST(sheetpress_safety, a_stop_signal_leaves_the_old_files_and_nothing_else)
{
    const file_map sheet = unpacked_sheet();
    struct stop_case {
        std::vector<std::string> args;
        file_map files;
        int signal;
    };
    const stop_case cases[] = {
        {{"-u", "sprites"},
         {{"sprites.gob", sheet.at("sprites.gob")}, {"sprites.pcx", "old\n"}, {"sprites.txt", "old\n"}},
         SIGTERM},
        {{"-u", "sprites"},
         {{"sprites.gob", sheet.at("sprites.gob")}, {"sprites.pcx", "old\n"}, {"sprites.txt", "old\n"}},
         SIGINT},
        {{"sprites"},
         {{"sprites.gob", "old\n"}, {"sprites.pcx", sheet.at("sprites.pcx")}, {"sprites.txt", sheet.at("sprites.txt")}},
         SIGHUP},
    };
    for (const stop_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + strsignal(c.signal));
        temp_dir top;
        const std::string dir = top.path + "/sheet";
        std::filesystem::create_directory(dir);
        for (const auto &[name, bytes] : c.files)
            write_file(dir + "/" + name, bytes);
        child_run run;
        {
            held_lock lock(dir);
            run = run_and_signal(dir, c.args, c.signal);
        }
        EXPECT_EQ(run.status, 128 + c.signal);
        EXPECT_EQ(run.out, "boingle-sheetpress: sprites: stopped by signal " + std::to_string(c.signal) + " (" +
                               strsignal(c.signal) + "); the old files are as they were\n");
        EXPECT_EQ(entries_below(dir), c.files);
    }
}

// Unpacks of one bank in two palettes at once: every pair left is the
// picture and the description of one run, whichever finished last.
TEST(sheetpress_safety, two_unpacks_at_once_never_leave_a_mixed_pair)
{
    temp_dir dir;
    write_file(dir.path + "/sprites.gob", gob_file_bytes(draw_sample_bank()));
    sheet_palette first = test_colours();
    sheet_palette second = first;
    std::swap(second.rgb[0], second.rgb[3]);
    write_file(dir.path + "/first.pal", std::string(first.rgb.begin(), first.rgb.end()));
    write_file(dir.path + "/second.pal", std::string(second.rgb.begin(), second.rgb.end()));
    for (int round = 0; round < 20; ++round) {
        program_run one;
        one.program = SHEETPRESS;
        one.args = {"-u", "sprites", "first.pal"};
        one.dir = dir.path;
        one.collect_files = false;
        program_run other = one;
        other.args = {"-u", "sprites", "second.pal"};
        program_result one_result;
        std::thread beside([&] { one_result = run_program(one); });
        const program_result other_result = run_program(other);
        beside.join();
        ASSERT_EQ(one_result.status, 0) << one_result.out;
        ASSERT_EQ(other_result.status, 0) << other_result.out;
        const std::string picture = read_file(dir.path + "/sprites.pcx");
        const std::string description = read_file(dir.path + "/sprites.txt");
        sheet_palette recorded;
        ASSERT_TRUE(find_recorded_palette(dir.path + "/sprites.txt", recorded));
        EXPECT_EQ(picture.substr(picture.size() - 768), std::string(recorded.rgb.begin(), recorded.rgb.end()))
            << "round " << round;
    }
}

// Names from the command line reach the terminal escaped.
TEST(sheetpress_safety, shows_names_escaped)
{
    const std::string name = "a\x1b[31mX";
    const program_result unpack = sheetpress({"-u", name}, {});
    EXPECT_EQ(unpack.status, 255);
    EXPECT_EQ(unpack.out, "Couldn't open file a\\033[31mX.gob\nNo such file or directory\n");
    const program_result palette =
        sheetpress({"-u", "sprites", name + ".pal"}, {{"sprites.gob", gob_file_bytes(bank)}});
    EXPECT_EQ(palette.status, 255);
    EXPECT_EQ(palette.out, "Couldn't open file a\\033[31mX.pal\nNo such file or directory\n");
    const file_map sheet = unpacked_sheet();
    const program_result build = sheetpress({"sprites", "-p", name}, sheet);
    EXPECT_EQ(build.status, 255);
    EXPECT_EQ(build.out, "Couldn't open file a\\033[31mX\nNo such file or directory\n");
}

} // namespace

namespace {

// Files named in another case than the base name and its extensions, as
// DOS wrote them, are read and replaced under their own names.
TEST(sheetpress_names, takes_the_one_file_whose_name_differs_only_in_case)
{
    const file_map sheet = unpacked_sheet();
    const std::string gob = sheet.at("sprites.gob");
    const program_result unpack = sheetpress({"-u", "SPRITES"}, {{"SPRITES.GOB", gob}, {"SPRITES.TXT", "old\n"}});
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.out, "");
    EXPECT_EQ(unpack.files, (file_map{{"SPRITES.GOB", gob},
                                      {"SPRITES.pcx", sheet.at("sprites.pcx")},
                                      {"SPRITES.TXT", sheet.at("sprites.txt")}}));
    const program_result build = sheetpress(
        {"SPRITES"},
        {{"SPRITES.PCX", sheet.at("sprites.pcx")}, {"Sprites.Txt", sheet.at("sprites.txt")}, {"SPRITES.GOB", "old\n"}});
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, "SPRITES.GOB build\n");
    EXPECT_EQ(build.files.at("SPRITES.GOB"), gob);
    EXPECT_EQ(build.files.size(), 3u);
    // The name as typed wins where it is there.
    const program_result exact = sheetpress({"-u", "sprites"}, {{"sprites.gob", gob}, {"SPRITES.GOB", "other\n"}});
    EXPECT_EQ(exact.status, 0);
    const program_result several = sheetpress(
        {"-u", "dir/SPRITES"}, {{"dir/SPRITES.GOB", gob}, {"dir/sprites.gob", gob}, {"dir/Sprites.gob", gob}});
    EXPECT_EQ(several.status, 255);
    EXPECT_EQ(several.out,
              "boingle-sheetpress: dir/SPRITES.gob: is not there, and dir/SPRITES.GOB, dir/Sprites.gob "
              "and dir/sprites.gob differ from it only in case; rename the one meant to dir/SPRITES.gob\n");
    EXPECT_EQ(several.files.size(), 3u);
}

} // namespace

namespace {

// --new writes the sheet of a bank of no images, with the palette recorded,
// from which drawing, describing and building go as for an unpacked bank.
TEST(sheetpress_new, starts_a_bank_from_nothing)
{
    const sheet_palette palette = test_colours();
    const std::string colours(palette.rgb.begin(), palette.rgb.end());
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "--png" : "PCX");
        const std::string picture = png ? "level.png" : "level.pcx";
        std::vector<std::string> args = {"--new", "level", "game.pal"};
        std::vector<std::string> unpack_args = {"-u", "level", "game.pal"};
        if (png) {
            args.push_back("--png");
            unpack_args.push_back("--png");
        }
        const program_result started = sheetpress(args, {{"game.pal", colours}});
        EXPECT_EQ(started.status, 0);
        EXPECT_EQ(started.out, "");
        // As an unpack of an empty bank would write it.
        const program_result unpacked =
            sheetpress(unpack_args, {{"game.pal", colours}, {"level.gob", bytes_of({0, 0})}});
        ASSERT_EQ(unpacked.status, 0);
        EXPECT_EQ(started.files.at(picture), unpacked.files.at(picture));
        EXPECT_EQ(started.files.at("level.txt"), "num_images: 0\n\n" + palette_record_lines(palette));
        EXPECT_EQ(started.files.size(), 3u);
    }
    // A record added by hand builds as it would after an unpack.
    program_result started = sheetpress({"--new", "level"}, {});
    ASSERT_EQ(started.status, 0);
    file_map sheet = started.files;
    sheet["level.txt"].replace(0, 15,
                               "num_images: 1\n# the ball, not drawn yet\nimage: 1 x: 0 y: 0 width: 2 height: 2 "
                               "hotspot_x: 1 hotspot_y: 1\n");
    const program_result built = sheetpress({"level"}, sheet);
    EXPECT_EQ(built.status, 0);
    EXPECT_EQ(built.out, "level.gob build\n");
    EXPECT_EQ(built.files.at("level.gob"), gob_file_bytes(make_bank({{2, 2, 1, 1, {0, 0, 0, 0}}})));
    // Never over a sheet that is there.
    for (const std::string there : {"level.pcx", "level.txt"}) {
        const program_result refused = sheetpress({"--new", "level"}, {{there, "drawn\n"}});
        EXPECT_EQ(refused.status, 255);
        EXPECT_EQ(refused.out, "boingle-sheetpress: " + there +
                                   ": is there already; --new starts a sheet only where there is none\n");
        EXPECT_EQ(refused.files, (file_map{{there, "drawn\n"}}));
    }
}

// The recorded palette, or -p's, for an editor: each kind that the name
// asks for reads back as the same 256 entries.
TEST(sheetpress_export, writes_the_palette_for_an_editor_in_the_kind_its_name_asks_for)
{
    sheet_palette palette = test_colours();
    palette.rgb[3] = 11; // a 772-byte file whose fourth byte is 12 reads as a PCX palette
    const std::string colours(palette.rgb.begin(), palette.rgb.end());
    const program_result started = sheetpress({"--new", "level", "game.pal"}, {{"game.pal", colours}});
    ASSERT_EQ(started.status, 0);
    for (const std::string name : {"game.gpl", "game.pal", "GAME.ACT", "game.png"}) {
        SCOPED_TRACE(name);
        for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
                 {"--export-palette", name, "level"}, {"-p", "from.pal", "--export-palette", name}}) {
            file_map files = started.files;
            files["from.pal"] = colours;
            const program_result exported = sheetpress(args, files);
            EXPECT_EQ(exported.status, 0) << exported.out;
            EXPECT_EQ(exported.out, "");
            ASSERT_EQ(exported.files.count(name), 1u);
            // Read back as the palette of an unpack.
            const program_result unpack =
                sheetpress({"-u", "level", name}, {{name, exported.files.at(name)}, {"level.gob", bytes_of({0, 0})}});
            EXPECT_EQ(unpack.status, 0) << unpack.out;
            EXPECT_EQ(unpack.files.at("level.txt"), "num_images: 0\n\n" + palette_record_lines(palette));
        }
    }
    const program_result gimp = sheetpress({"--export-palette", "game.gpl", "level"}, started.files);
    const std::string gimp_start = "GIMP Palette\nName: boingle-sheetpress\nColumns: 16\n#\n" +
                                   std::to_string(palette.rgb[0]) + " " + std::to_string(palette.rgb[1]) + " " +
                                   std::to_string(palette.rgb[2]) + "\tIndex 0\n" + std::to_string(palette.rgb[3]) +
                                   " ";
    EXPECT_EQ(gimp.files.at("game.gpl").substr(0, gimp_start.size()), gimp_start);

    const std::string me = "boingle-sheetpress: ";
    const std::pair<std::vector<std::string>, std::string> refusals[] = {
        {{"--export-palette", "game.txt", "level"},
         me + "game.txt: is not named .gpl, .pal, .act or .png, the kinds that are written\n"},
        {{"--export-palette", "level.txt", "level"},
         me + "level.txt: is not named .gpl, .pal, .act or .png, the kinds that are written\n"},
        {{"--export-palette", "game.gpl", "none"},
         me + "none.txt: records no palette that can be read: unpack the bank again to record one, or give -p "
              "PALETTE\n"},
    };
    for (const auto &[args, out] : refusals) {
        const program_result refused = sheetpress(args, started.files);
        EXPECT_EQ(refused.status, 255);
        EXPECT_EQ(refused.out, out);
        EXPECT_EQ(refused.files, started.files);
    }
    const program_result same = sheetpress({"--export-palette", "game.pal", "-p", "game.pal"}, {{"game.pal", colours}});
    EXPECT_EQ(same.status, 255);
    EXPECT_EQ(same.out, me + "game.pal: is the same file as game.pal, which this run reads; nothing was written\n");
}

} // namespace

namespace {

// The colour of the preview's pixel at x, y.
std::string preview_colour(const sheet_colour_picture &preview, int x, int y)
{
    const uint32_t colour = pixel_colour(preview, static_cast<size_t>(y * preview.indices.width + x));
    return {static_cast<char>(colour >> 16), static_cast<char>(colour >> 8), static_cast<char>(colour)};
}

// --preview draws the sheet three times its size, each record's rectangle
// outlined in magenta, its number in white on black and its hotspot in
// yellow; it reads the sheet and writes nothing else.
TEST(sheetpress_preview, marks_each_record_on_the_sheet_enlarged)
{
    // Image 1 is 20 x 10 at 0, 0 with its hotspot at 10, 5; image 2, 4 x 4
    // at 22, 0 (cells of 22 x 12) with its hotspot at -1, 0, outside it.
    const gob_bank two =
        make_bank({{20, 10, 10, 5, std::vector<uint8_t>(200, 200)}, {4, 4, -1, 0, std::vector<uint8_t>(16, 100)}});
    const program_result unpack = sheetpress({"-u", "sprites"}, {{"sprites.gob", gob_file_bytes(two)}});
    ASSERT_EQ(unpack.status, 0);
    const file_map &sheet = unpack.files;
    const program_result drawn = sheetpress({"--preview", "sprites"}, sheet);
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(drawn.out, "");
    ASSERT_EQ(drawn.files.size(), sheet.size() + 1);
    temp_dir dir;
    write_file(dir.path + "/preview.png", drawn.files.at("sprites-preview.png"));
    sheet_colour_picture preview;
    ASSERT_EQ(read_png_sheet(dir.path + "/preview.png", png_sheet_use::colours, preview).status, sheet_status::ok);
    EXPECT_EQ(preview.indices.width, 1200);
    EXPECT_EQ(preview.indices.height, 768);
    const std::string magenta("\xff\x00\xff", 3);
    const std::string yellow("\xff\xff\x00", 3);
    const std::string white("\xff\xff\xff", 3);
    const std::string black("\x00\x00\x00", 3);
    const std::string grey200("\xc8\xc8\xc8", 3); // index 200 in the grey ramp
    const std::string grey100("\x64\x64\x64", 3);
    // Image 1's rectangle, one pixel outside its 60 x 30 preview pixels.
    EXPECT_EQ(preview_colour(preview, 60, 15), magenta);
    EXPECT_EQ(preview_colour(preview, 30, 30), magenta);
    EXPECT_EQ(preview_colour(preview, 59, 15), grey200);
    // Its number 1 at the corner, white on black.
    EXPECT_EQ(preview_colour(preview, 1, 1), black);
    EXPECT_EQ(preview_colour(preview, 2, 1), white);
    EXPECT_EQ(preview_colour(preview, 5, 3), grey200);
    // Its hotspot: a cross about the middle of sheet pixel 10, 5.
    EXPECT_EQ(preview_colour(preview, 31, 16), yellow);
    EXPECT_EQ(preview_colour(preview, 34, 16), yellow);
    EXPECT_EQ(preview_colour(preview, 31, 13), yellow);
    EXPECT_EQ(preview_colour(preview, 35, 16), grey200);
    // Image 2: its rectangle from preview column 65, its number 2, and its
    // hotspot on the background to its left.
    EXPECT_EQ(preview_colour(preview, 65, 9), magenta);
    EXPECT_EQ(preview_colour(preview, 78, 9), magenta);
    EXPECT_EQ(preview_colour(preview, 66, 1), black);
    EXPECT_EQ(preview_colour(preview, 67, 1), white);
    EXPECT_EQ(preview_colour(preview, 77, 11), grey100);
    EXPECT_EQ(preview_colour(preview, 63, 1), yellow);
    EXPECT_EQ(preview_colour(preview, 64, 4), yellow);

    const program_result png = sheetpress({"--preview", "--png", "sprites"}, sheet);
    EXPECT_EQ(png.status, 255);
    EXPECT_EQ(png.out, "Couldn't open file sprites.png\nNo such file or directory\n");
    const program_result refused = sheetpress({"--preview", "-p", "game.pcx", "sprites"}, sheet);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "boingle-sheetpress: --preview: draws a sheet alone, without another mode or a palette\n");
}

} // namespace
