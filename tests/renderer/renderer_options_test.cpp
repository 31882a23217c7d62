// SPDX-License-Identifier: MIT
// End-to-end runs of the options of MLT's own command-line tool that the
// renderer takes as that tool does: "-query", the log levels, "-progress",
// "-silent", "-help", "-version", "-repository" and "-timings".

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "boingle_version.h"
#include "renderer_test_support.h"

using files_left = std::map<std::string, std::string>;

// An empty operand stands for "-query" as the last argument. Passing the empty string on would be
// a different command line, with an argument after the option.
static std::vector<std::string> query_args(const std::string &operand)
{
    if (operand.empty())
        return {"-query"};
    return {"-query", operand};
}

class renderer_query : public testing::TestWithParam<std::string> {};

TEST_P(renderer_query, answers_as_melt_does)
{
    temp_dir dir;
    const std::vector<std::string> args = query_args(GetParam());
    program_result melt = run_melt(args, dir.path, {});
    ASSERT_EQ(melt.status, 0) << melt.err;
    program_result ours = run_renderer({args});
    EXPECT_EQ(ours.status, 0);
    EXPECT_EQ(ours.err, "");
    EXPECT_EQ(ours.out, melt.out);
    // Two empty answers would also be equal, so the answer must have some length too.
    EXPECT_GT(ours.out.size(), 100u);
}

// "links", "link=NAME" and anything unknown get melt's overview.
INSTANTIATE_TEST_SUITE_P(operands, renderer_query,
                         testing::Values("", "filters", "filter", "producers", "transitions", "consumers", "consumer",
                                         "profiles", "presets", "formats", "format=mkv", "audio_codecs", "video_codecs",
                                         "links", "link=timeremap", "bogus", "filter=greyscale", "producer=colour",
                                         "transition=luma", "consumer=xml", "profile=dv_pal",
                                         "preset=consumer/avformat/webm"),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, and no empty one. "format=mkv" becomes "format_mkv", and the
                             // empty operand is named for the answer it gets. Two operands that
                             // differ only in punctuation would collide here.
                             std::string name = info.param.empty() ? "overview" : info.param;
                             // The cast matters because std::isalnum is undefined for a negative
                             // char.
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(renderer, query_lists_no_service_of_its_own)
{
    program_result producers = run_renderer({{"-query", "producers"}});
    EXPECT_EQ(producers.status, 0);
    // The line feeds on both sides make this a whole list entry, so a longer name that contains
    // "melt" does not count. The search for "inigo" is wider on purpose: it may not appear
    // anywhere.
    EXPECT_NE(producers.out.find("\n  - melt\n"), std::string::npos) << producers.out;
    EXPECT_EQ(producers.out.find("inigo"), std::string::npos) << producers.out;
}

TEST(renderer, query_for_an_unknown_name_fails)
{
    // MLT's own tool prints the same words as a comment and reports success.
    struct {
        // The operand is the text after "-query", and err is the whole of standard error. The name
        // starts after the first equals sign, so "transition=luma=x" asks for "luma=x" and
        // "producer=" for an empty name.
        std::string operand, err;
        bool as_melt;
    } cases[] = {
        {"filter=nosuch", "No metadata for filter \"nosuch\"\n", true},
        {"producer=", "No metadata for producer \"\"\n", true},
        {"transition=luma=x", "No metadata for transition \"luma=x\"\n", true},
        {"consumer=no such", "No metadata for consumer \"no such\"\n", true},
        {"profile=nosuch", "No metadata for profile \"nosuch\"\n", true},
        {"preset=consumer/avformat/nosuch", "No metadata for preset \"consumer/avformat/nosuch\"\n", true},
        {"filter=a\033[2Jb", "No metadata for filter \"a\\033[2Jb\"\n", false},
    };
    temp_dir dir;
    for (const auto &c : cases) {
        program_result ours = run_renderer({{"-query", c.operand}});
        EXPECT_EQ(ours.status, 1) << c.operand;
        EXPECT_EQ(ours.out, "") << c.operand;
        EXPECT_EQ(ours.err, c.err) << c.operand;
        // The renderer writes the escape character as the four characters \033, so for that name
        // the words are not compared with those of MLT's tool.
        if (!c.as_melt)
            continue;
        program_result melt = run_melt({"-query", c.operand}, dir.path, {});
        EXPECT_EQ(melt.status, 0) << c.operand;
        // The words are the same, but on standard output and behind "# ": filter=nosuch gives # No
        // metadata for filter "nosuch".
        EXPECT_EQ(melt.out, "# " + c.err) << c.operand;
    }
}

TEST(renderer, query_ends_the_run_before_the_project_is_made)
{
    temp_dir dir;
    // The answer to the bare query is the reference: the arguments around "-query" in the next run
    // must not change a byte of it.
    program_result melt = run_melt({"-query", "filters"}, dir.path, {});
    ASSERT_EQ(melt.status, 0);
    // The clip does not exist; nothing is rendered, saved or loaded.
    program_result ours = run_renderer({{"missing.mp4", "out=3", "-query", "filters", "-consumer", "xml:out.xml",
                                         "-serialise", "p.inigo", "-version"}});
    EXPECT_EQ(ours.status, 0);
    EXPECT_EQ(ours.err, "");
    EXPECT_EQ(ours.out, melt.out);
    // Neither out.xml nor p.inigo may appear, although the command line names both.
    EXPECT_TRUE(ours.files.empty());

    // An option after "-query" is no operand of it.
    program_result overview = run_renderer({{"-query", "-serialise", "p.inigo"}});
    // "-serialise" is not taken as the name to look up, so the overview is printed. The query
    // still ends the run, so p.inigo is not saved.
    EXPECT_EQ(overview.status, 0);
    EXPECT_EQ(overview.out, run_melt({"-query"}, dir.path, {}).out);
    EXPECT_TRUE(overview.files.empty());
}

TEST(renderer, query_that_cannot_be_written_fails)
{
    // Standard output, closed, is opened onto /dev/null for reading only.
    for (const char *operand : {"filters", "formats", "filter=greyscale"}) {
        renderer_run run{{"-query", operand}};
        run.closed_fds = {1};
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 1) << operand;
        EXPECT_EQ(result.err, "reelwright_renderer: standard output: cannot write the answer: Bad file descriptor\n")
            << operand;
    }
}

// The options come first on the command line. Each text in shown must occur somewhere in standard
// error, and no text in hidden may.
struct log_case {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> shown, hidden;
};

void PrintTo(const log_case &c, std::ostream *os)
{
    *os << c.name;
}

class renderer_log_level : public testing::TestWithParam<log_case> {};

TEST_P(renderer_log_level, shows_what_mlt_logs_at_that_level)
{
    const log_case &c = GetParam();
    temp_dir dir;
    std::vector<std::string> args = c.options;
    // The unknown codec makes MLT log a warning and the render fail, so a single run yields both a
    // message of MLT's and one of the renderer's own. "an=1" turns audio off.
    args.insert(args.end(), {"colour:red", "out=2", "-consumer", "avformat:out.mkv", "vcodec=nosuchcodec", "an=1"});
    program_result result = run_renderer({args, {}, {}, {}, dir.path});
    for (const std::string &text : c.shown)
        EXPECT_NE(result.err.find(text), std::string::npos) << text << " in:\n" << result.err;
    for (const std::string &text : c.hidden)
        EXPECT_EQ(result.err.find(text), std::string::npos) << text << " in:\n" << result.err;
    // The program's own messages stay whatever MLT logs.
    EXPECT_NE(result.err.find("Consumer \"avformat\" could not render the project\n"), std::string::npos) << result.err;
}

// One text for each log level, from the least to the most talkative. A level shows its own text
// and those before it: "-verbose" shows the first two and hides the third. The texts are matched
// as fragments, so they have to follow the wording of the MLT in use.
static const char warning[] = "video codec nosuchcodec unrecognised - ignoring";
static const char verbose[] = "] Statistics: ";
static const char debug[] = "mlt_repository_init: processing plugin at ";

INSTANTIATE_TEST_SUITE_P(levels, renderer_log_level,
                         testing::Values(log_case{"warning", {}, {warning}, {verbose, debug}},
                                         log_case{"quiet", {"-quiet"}, {}, {warning, verbose, debug}},
                                         log_case{"verbose", {"-verbose"}, {warning, verbose}, {debug}},
                                         log_case{"debug", {"-debug"}, {warning, verbose, debug}, {}},
                                         // The last one given counts; "-silent" leaves the log as it is.
                                         log_case{"verbose_then_quiet", {"-verbose", "-quiet"}, {}, {warning, verbose}},
                                         log_case{
                                             "quiet_then_verbose", {"-quiet", "-verbose"}, {warning, verbose}, {debug}},
                                         log_case{"silent", {"-silent"}, {warning}, {verbose}}),
                         [](const testing::TestParamInfo<log_case> &info) { return std::string(info.param.name); });

// Splits what a render printed into its "Current Frame" records, each
// checked against the frames to render; false when anything else is there.
static bool read_frame_records(const std::string &text, long long frames, int &records)
{
    // The frame count is passed in because both the range of the frames and the percentages depend
    // on it. The count of records is handed back separately, since a text of one line feed alone
    // also returns true with no records.
    const std::string head = "Current Frame: ";
    records = 0;
    size_t at = 0;
    // Starting below zero lets frame 0 be the first record, while each later one must have a
    // higher frame than the one before.
    long long last = -1;
    while (at < text.size() && text.compare(at, head.size(), head) == 0) {
        // Records end in a carriage return, which is left out of the record itself. Text cut off
        // in the middle of a record has none and is rejected.
        const size_t end = text.find('\r', at);
        if (end == std::string::npos)
            return false;
        const std::string record = text.substr(at, end - at);
        long long frame = 0, percent = 0;
        char again[64];
        // The length is 15 for "Current Frame: ", 10 for the frame, 14 for ", percentage: " and 10
        // for the percentage, 49 in all.
        if (record.size() != 49 ||
            std::sscanf(record.c_str(), "Current Frame: %10lld, percentage: %10lld", &frame, &percent) != 2)
            return false;
        // sscanf skips any amount of white space before a number, so it would accept numbers that
        // are not right-aligned. Printing the values back and comparing the text catches that.
        std::snprintf(again, sizeof again, "Current Frame: %10lld, percentage: %10lld", frame, percent);
        // Integer division rounds down: of 200 frames, frame 51 gives 25 and the last one, 199,
        // gives 99. The percentage therefore never reaches 100.
        if (record != again || frame <= last || frame >= frames || percent != frame * 100 / frames)
            return false;
        last = frame;
        records++;
        at = end + 1;
    }
    // What remains must be the one closing line feed. A missing line feed, a second one or a log
    // message in between makes this false.
    return text.substr(at) == "\n";
}

TEST(renderer, progress_prints_frame_records_as_melt_does)
{
    temp_dir dir;
    // Both programs get the same arguments. "terminate_on_pause=1" lets the consumer stop after
    // the last frame, so that neither run goes on waiting.
    const std::vector<std::string> args = {"colour:red",       "out=199",     "-progress", "-consumer",
                                           "avformat:out.mkv", "vcodec=ffv1", "an=1",      "terminate_on_pause=1"};
    program_result ours = run_renderer({args, {}, {}, {}, dir.path});
    EXPECT_EQ(ours.status, 0) << ours.err;
    int records = 0;
    EXPECT_TRUE(read_frame_records(ours.err, 200, records)) << ours.err;
    // How many records appear depends on the speed of the run, so only a minimum is asked for.
    EXPECT_GE(records, 1);

    // Standard error is no terminal for either program.
    program_result melt = run_melt(args, dir.path, {});
    ASSERT_EQ(melt.status, 0) << melt.err;
    // MLT's tool may print other text ahead of its first record, so the check starts there. The
    // renderer's output above is checked from its first byte.
    const size_t first = melt.err.find("Current Frame: ");
    ASSERT_NE(first, std::string::npos) << melt.err;
    EXPECT_TRUE(read_frame_records(melt.err.substr(first), 200, records)) << melt.err;
}

TEST(renderer, silent_and_quiet_show_no_progress)
{
    for (const char *option : {"-silent", "-quiet"}) {
        // Both options stand after "-progress" and still win over it. The line feed that ends the
        // wait is all that remains.
        program_result result = run_renderer({{"colour:red", "out=199", "-progress", option, "-consumer", "null"}});
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_EQ(result.err, "\n") << option;
    }
}

TEST(renderer, progress_goes_with_the_position_lines)
{
    // Long enough for the polls, 10 ms apart, to see the render move.
    program_result result = run_renderer({{"colour:red", "out=999", "-consumer", "null", "stats_on=1", "-progress"}});
    EXPECT_EQ(result.status, 0);
    // Each record is whole, ended by its carriage return or line feed.
    size_t at = 0;
    int frames = 0, positions = 0;
    while (at < result.err.size() - 1) {
        const size_t end = result.err.find_first_of("\r\n", at);
        ASSERT_NE(end, std::string::npos) << result.err;
        const std::string record = result.err.substr(at, end + 1 - at);
        if (record.compare(0, 15, "Current Frame: ") == 0 && record.back() == '\r')
            frames++;
        else if (record.compare(0, 18, "Current Position: ") == 0 && record.back() == '\n')
            positions++;
        else
            ADD_FAILURE() << record;
        at = end + 1;
    }
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_GE(frames, 1) << result.err;
    EXPECT_GE(positions, 1) << result.err;
}

TEST(renderer, progress_takes_the_place_of_the_terminal_progress_line)
{
    temp_dir dir;
    program_result records =
        run_renderer_on_terminal({"colour:red", "out=199", "-progress", "-consumer", "null"}, dir.path);
    EXPECT_EQ(records.status, 0);
    // The records are there from the first byte, so nothing of the usual terminal line comes
    // before them.
    EXPECT_EQ(records.err.compare(0, 15, "Current Frame: "), 0) << records.err;
    // The usual progress line on a terminal contains the frame total, as in " of 200"; here it
    // must give way to the records.
    EXPECT_EQ(records.err.find(" of 200"), std::string::npos) << records.err;
    // The terminal shows the closing line feed as CR LF.
    EXPECT_EQ(records.err.substr(records.err.size() - 3), "\r\r\n");

    program_result silent =
        run_renderer_on_terminal({"colour:red", "out=199", "-silent", "-consumer", "null"}, dir.path);
    EXPECT_EQ(silent.status, 0);
    // "-silent" also removes the progress line that a terminal would get without "-progress".
    EXPECT_EQ(silent.err, "\r\n");
}

TEST(renderer, help_and_version_as_melt_takes_them)
{
    program_result help = run_renderer({{"-help"}});
    EXPECT_EQ(help.status, 0);
    expect_help_text(help.out);
    EXPECT_EQ(help.err, "");

    const std::string version_start = std::string("reelwright_renderer (boingle tools) ") + boingle_version + "\nMLT ";
    // "-version" answers wherever it stands, before anything is loaded.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-version"},
          {"missing.mp4", "-version", "-consumer", "xml:out.xml", "-serialise", "p.inigo"}}) {
        program_result version = run_renderer({args});
        EXPECT_EQ(version.status, 0) << args.size();
        EXPECT_EQ(version.err, "") << args.size();
        EXPECT_EQ(version.out.compare(0, version_start.size(), version_start), 0) << version.out;
        EXPECT_EQ(version.out, run_renderer({{"--version"}}).out);
        EXPECT_TRUE(version.files.empty());
    }

    // Among other arguments "-help" is passed over, and the project renders.
    program_result among = run_renderer({{"-help", "colour:red", "out=1", "-consumer", "xml:out.xml"}});
    EXPECT_EQ(among.status, 0) << among.err;
    EXPECT_EQ(among.out, "");
    EXPECT_EQ(among.files.count("out.xml"), 1u);
}

TEST(renderer, help_and_version_that_cannot_be_written_fail)
{
    for (const char *option : {"--help", "-help", "--version", "-version"}) {
        renderer_run full{{option}};
        full.launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        program_result result = run_renderer(full);
        EXPECT_EQ(result.status, 1) << option;
        EXPECT_EQ(result.err, "reelwright_renderer: standard output: No space left on device\n") << option;
        // Closed, standard output is opened onto /dev/null for reading only.
        renderer_run closed{{option}};
        closed.closed_fds = {1};
        result = run_renderer(closed);
        EXPECT_EQ(result.status, 1) << option;
        EXPECT_EQ(result.err, "reelwright_renderer: standard output: Bad file descriptor\n") << option;
    }
}

// Of the twelve arguments, six are run options and two are "-serialise" and its name, which leaves
// the four lines in the file.
TEST(renderer, run_options_are_not_saved)
{
    // MLT's own tool saves them, and its producer then passes over them.
    program_result saved = run_renderer({{"-verbose", "colour:red", "-progress", "out=9", "-debug", "-filter",
                                          "greyscale", "-silent", "-quiet", "-help", "-serialise", "p.inigo"}});
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.err, "Project saved as p.inigo.\n");
    EXPECT_EQ(saved.files, (files_left{{"p.inigo", "colour:red\nout=9\n-filter\ngreyscale\n"}}));
}

TEST(renderer, loads_mlt_modules_from_the_repository_given)
{
    temp_dir dir;
    const std::string core_only = dir.path + "/core";
    ASSERT_EQ(mkdir(core_only.c_str(), 0755), 0);
    ASSERT_EQ(symlink(MLT_MODULE_DIR "/libmltcore.so", (core_only + "/libmltcore.so").c_str()), 0);

    program_result all = run_renderer(
        {{"colour:red", "out=3", "-repository", MLT_MODULE_DIR, "-consumer", "xml:out.xml"}, {}, {}, {}, dir.path});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(read_file(dir.path + "/out.xml").find("<mlt "), std::string::npos);
    // Without the xml module there is no xml consumer.
    program_result core = run_renderer(
        {{"colour:red", "out=3", "-repository", core_only, "-consumer", "xml:core.xml"}, {}, {}, {}, dir.path});
    EXPECT_EQ(core.status, 1);
    EXPECT_EQ(core.err, "Cannot make consumer \"xml\"\n");

    program_result missing = run_renderer({{"colour:red", "-repository", "no such dir"}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "reelwright_renderer: no such dir: cannot read the MLT module directory: No such file or directory\n");

    // Neither the option nor its directory is part of the project.
    program_result saved =
        run_renderer({{"colour:red", "-repository", MLT_MODULE_DIR, "out=3", "-serialise", "p.inigo"}});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.files, (files_left{{"p.inigo", "colour:red\nout=3\n"}}));
}

TEST(renderer, timings_show_mlt_timing_records)
{
    program_result timed = run_renderer({{"colour:red", "out=24", "-timings", "-consumer", "null"}});
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_NE(timed.err.find(" us\n"), std::string::npos) << timed.err;
    EXPECT_NE(timed.err.find(": T("), std::string::npos) << timed.err;
    program_result plain = run_renderer({{"colour:red", "out=24", "-consumer", "null"}});
    EXPECT_EQ(plain.err.find(": T("), std::string::npos) << plain.err;
}

// The frame number of the last progress line the terminal showed, -1 for none.
static long long last_progress_frame(const std::string &shown)
{
    const std::string::size_type at = shown.rfind("Frame ");
    return at == std::string::npos ? -1 : std::stoll(shown.substr(at + 6));
}

// Twenty colour clips of 15000 frames (a colour clip's most): the null
// consumer renders one in about 2.5 seconds, so that a render of one could
// reach its end, status 0, before a key typed by a test process that a loaded
// machine runs a second late.
static const std::vector<std::string> long_colour_project = {"colour:red", "out=14999", "-repeat",
                                                             "20",         "-consumer", "null"};

TEST(renderer, q_on_the_terminal_stops_the_render_as_an_interrupt_does)
{
    temp_dir dir;
    typed_run run = run_renderer_typing(long_colour_project, dir.path, {{" fps", 0, 'q'}});
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.status, 130) << run.result.err;
    const std::string::size_type at = run.result.err.find("Interrupted at frame ");
    ASSERT_NE(at, std::string::npos) << run.result.err;
    EXPECT_GT(std::stoll(run.result.err.substr(at + 21)), 0) << run.result.err;
    EXPECT_NE(run.result.err.find(" of 300000", at), std::string::npos) << run.result.err;
}

TEST(renderer, space_on_the_terminal_pauses_and_resumes_the_render)
{
    temp_dir dir;
    // The pause is looked at well after it took hold, and again later; the
    // render is stopped with "q" once it has shown that it goes on.
    typed_run run = run_renderer_typing(
        long_colour_project, dir.path, {{" fps", 0, ' '}, {"", 1500, 0}, {"", 1500, 0}, {"", 0, ' '}, {"", 1500, 'q'}});
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.status, 130) << run.result.err;
    ASSERT_EQ(run.shown.size(), 5u) << run.result.err;
    const long long paused = last_progress_frame(run.shown[1]);
    EXPECT_GT(paused, 0) << run.shown[1];
    EXPECT_EQ(last_progress_frame(run.shown[2]), paused) << run.shown[2];
    EXPECT_GT(last_progress_frame(run.shown[4]), paused) << run.shown[4];
    EXPECT_NE(run.result.err.find(" of 300000"), std::string::npos) << run.result.err;
}

TEST(renderer, keys_are_not_read_from_standard_input_that_is_no_terminal)
{
    renderer_run run;
    run.args = {"colour:red", "out=199", "-consumer", "null"};
    run.stdin_bytes = "q q q";
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "\n");
}
