// SPDX-License-Identifier: MIT
// End-to-end runs of reelwright_renderer with real MLT services.

#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "boingle_version.h"
#include "renderer_test_support.h"

using files_left = std::map<std::string, std::string>;

static bool ends_with(const std::string &text, const std::string &tail)
{
    // The length has to be tested first. The subtraction is unsigned and would wrap round for a
    // text shorter than the tail, and compare would then throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(renderer, no_arguments_prints_the_usage_text)
{
    program_result result = run_renderer({});
    EXPECT_EQ(result.status, 0);
    // Without arguments the usage text goes to standard error, whereas "--help" sends it to
    // standard output. Both count as success.
    EXPECT_EQ(result.err, usage_text);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.files.empty());
}

TEST(renderer, help_and_version_only_as_the_one_argument)
{
    program_result help = run_renderer({{"--help"}});
    EXPECT_EQ(help.status, 0);
    expect_help_text(help.out);
    EXPECT_EQ(help.err, "");

    program_result version = run_renderer({{"--version"}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    const std::string first = std::string("reelwright_renderer (boingle tools) ") + boingle_version + "\nMLT ";
    ASSERT_EQ(version.out.compare(0, first.size(), first), 0) << version.out;
    const std::string mlt = version.out.substr(first.size());
    EXPECT_EQ(mlt.find_first_not_of("0123456789."), mlt.size() - 1) << version.out;
    EXPECT_EQ(mlt.back(), '\n');

    // Among other arguments they are the project's, as before.
    program_result among = run_renderer({{"--help", "colour:red", "out=1", "--version", "-consumer", "xml:out.xml"}});
    EXPECT_EQ(among.status, 0) << among.err;
    EXPECT_EQ(among.out, "");
    EXPECT_EQ(among.files.count("out.xml"), 1u);
}

TEST(renderer, arguments_that_make_no_project_end_with_the_usage_text)
{
    // A project of nothing but a group has no frames.
    program_result empty = run_renderer({{"-group", "in=0", "-serialise", "p.inigo"}});
    EXPECT_EQ(empty.status, 1);
    // The usage text comes first and the reason last, so that the reason stays in sight at the end
    // of a terminal.
    EXPECT_EQ(empty.err, std::string(usage_text) + "The project has no frames\n");
    EXPECT_TRUE(empty.files.empty());

    // Without MLT's modules there is no producer for MLT command lines at all.
    temp_dir modules;
    // MLT_REPOSITORY names the directory MLT loads its modules from. Pointed at an empty
    // directory, it leaves MLT with no services.
    program_result none =
        run_renderer({{"colour:red", "-serialise", "p.inigo"}, {}, {}, {"MLT_REPOSITORY=" + modules.path}});
    EXPECT_EQ(none.status, 1);
    // Only the end is compared here, because MLT may log messages of its own about the missing
    // modules.
    EXPECT_TRUE(ends_with(none.err, std::string(usage_text) + "No project could be made from the arguments\n"))
        << none.err;
    EXPECT_TRUE(none.files.empty());
}

TEST(renderer, saves_the_project_without_its_own_options)
{
    // "-consumer" with its text and settings and "-serialise" with its name belong to the run and
    // are dropped. The other arguments are saved in order, one to a line, each ended by a line
    // feed.
    program_result result = run_renderer({{"colour:red", "out=24", "-filter", "greyscale", "-consumer", "xml:out.xml",
                                           "title=saved", "-serialise", "project.inigo"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Project saved as project.inigo.\n");
    EXPECT_EQ(result.out, "");
    // The consumer is made but never started, so it writes nothing.
    EXPECT_EQ(result.files, (files_left{{"project.inigo", "colour:red\nout=24\n-filter\ngreyscale\n"}}));
}

TEST(renderer, saves_every_other_argument_unquoted)
{
    // The last "-serialise" gives the file, so a.inigo is not created, though its name is dropped
    // from the project as well. The old file is longer than the new text, so leftovers would show
    // if it were not cut to length.
    program_result result =
        run_renderer({{"-serialise", "a.inigo", "colour:red", "out=9", "-consumer", "-serialise", "x=1", "-track",
                       "colour:blue", "title=two words", "-filter", "greyscale", "note=\\n", "-transition", "luma",
                       "-serialise", "project.inigo.txt", "-blank", "3"},
                      {{"project.inigo.txt", "old text that must go away, being longer than the project\n"}}});
    EXPECT_EQ(result.status, 0);
    // The settings of the consumer end at "-track", and from there on arguments are saved again,
    // including "-blank" and "3" after the file name. A space needs no quotes, as each line is one
    // argument, and the backslash and the n of the note stay two characters.
    EXPECT_EQ(result.err, "Project saved as project.inigo.txt.\n");
    // "-consumer" takes "-serialise" as its consumer text and "x=1" as a setting.
    EXPECT_EQ(result.files,
              (files_left{{"project.inigo.txt", "colour:red\nout=9\n-track\ncolour:blue\ntitle=two words\n"
                                                "-filter\ngreyscale\nnote=\\n\n-transition\nluma\n"
                                                "-blank\n3\n"}}));
}

TEST(renderer, renders_when_no_serialise_name_names_a_project_file)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-serialise", "p.INIGO"}, {"-serialise", "p.MELT"}, {"-serialise", "p.melt.txt"},
        {"-serialise", "p.txt"},   {"-serialise", "p.inig"},
    };
    for (const auto &tail : cases) {
        std::vector<std::string> args = {"colour:red", "out=4", "-consumer", "xml:out.xml"};
        args.insert(args.end(), tail.begin(), tail.end());
        program_result result = run_renderer({args});
        EXPECT_EQ(result.status, 0) << tail.back();
        EXPECT_EQ(result.err, "") << tail.back();
        ASSERT_EQ(result.files.size(), 1u) << tail.back();
        EXPECT_NE(result.files["out.xml"].find("<mlt "), std::string::npos) << tail.back();
    }
}

TEST(renderer, only_the_last_project_name_is_written)
{
    // "x" is no project name, so it does not replace second.inigo as the last one that counts. It
    // is not kept in the saved project either.
    program_result result =
        run_renderer({{"-serialise", "first.inigo", "colour:red", "-serialise", "second.inigo", "-serialise", "x"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Project saved as second.inigo.\n");
    EXPECT_EQ(result.files, (files_left{{"second.inigo", "colour:red\n"}}));
}

TEST(renderer, a_project_file_that_cannot_be_written_fails_the_run)
{
    program_result unopened =
        run_renderer({{"colour:red", "-consumer", "xml:out.xml", "-serialise", "missing/p.inigo"}});
    EXPECT_EQ(unopened.status, 1);
    EXPECT_EQ(unopened.err,
              "reelwright_renderer: missing/p.inigo: cannot open the project file: No such file or directory\n");
    EXPECT_TRUE(unopened.files.empty());

    program_result full = run_renderer({{"colour:red", "-serialise", "full.inigo"}, {}, {{"full.inigo", "/dev/full"}}});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "reelwright_renderer: full.inigo: cannot write the project file: No space left on device\n");
}

TEST(renderer, refuses_to_save_a_project_over_a_file_it_reads)
{
    // Saved, the project would hold only a reference to itself.
    program_result result = run_renderer({{"project.inigo", "-filter", "greyscale", "-serialise", "project.inigo"},
                                          {{"project.inigo", "colour:red\nout=9\n"}}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "reelwright_renderer: project.inigo: cannot save the project in it, as the project reads it\n");
    EXPECT_EQ(result.files, (files_left{{"project.inigo", "colour:red\nout=9\n"}}));

    // "-serialise" taken as a consumer text leaves its operand in the project,
    // which would then name the file it is saved in.
    program_result operand_kept = run_renderer(
        {{"colour:red", "out=9", "-consumer", "-serialise", "self.inigo"}, {{"self.inigo", "colour:blue\n"}}});
    EXPECT_EQ(operand_kept.status, 1);
    EXPECT_EQ(operand_kept.err,
              "reelwright_renderer: self.inigo: cannot save the project in it, as the project reads it\n");
    EXPECT_EQ(operand_kept.files, (files_left{{"self.inigo", "colour:blue\n"}}));
}

TEST(renderer, consumer_text_is_split_at_its_first_colon)
{
    // The xml consumer writes to standard output without an argument, and
    // records a root directory only when given one, even an empty one.
    program_result no_colon = run_renderer({{"colour:red", "out=2", "-consumer", "xml"}});
    EXPECT_EQ(no_colon.status, 0);
    EXPECT_EQ(no_colon.err, "");
    EXPECT_NE(no_colon.out.find("<mlt LC_NUMERIC=\"C\" version="), std::string::npos);
    EXPECT_EQ(no_colon.out.find(" root="), std::string::npos);

    // A colon with nothing after it gives the consumer an empty argument, which is not the same as
    // none: the document now has a root.
    program_result trailing = run_renderer({{"colour:red", "out=2", "-consumer", "xml:"}});
    EXPECT_EQ(trailing.status, 0);
    EXPECT_NE(trailing.out.find(" root="), std::string::npos);

    // Only the first colon separates, so the service is "xml" and the file name is "a:b.xml".
    program_result two_colons = run_renderer({{"colour:red", "out=2", "-consumer", "xml:a:b.xml"}});
    EXPECT_EQ(two_colons.status, 0);
    EXPECT_EQ(two_colons.files.count("a:b.xml"), 1u);
}

TEST(renderer, consumer_as_the_last_argument_uses_the_default_consumer)
{
    // MLT_CONSUMER names MLT's default consumer. "-consumer" without a text falls back on it, and
    // the xml consumer without a file name writes to standard output.
    program_result result = run_renderer({{"colour:red", "out=2", "-consumer"}, {}, {}, {"MLT_CONSUMER=xml"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("<mlt "), std::string::npos);
}

TEST(renderer, settings_of_every_consumer_option_reach_the_last_consumer)
{
    program_result result = run_renderer({{"colour:red", "out=2", "-consumer", "xml:first.xml", "title=from first",
                                           "-consumer", "xml:second.xml", "root=/elsewhere"}});
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.files.count("second.xml"), 1u);
    // Only the last consumer runs. The title given after the first one still reaches it, together
    // with its own root.
    EXPECT_EQ(result.files.count("first.xml"), 0u);
    const std::string &doc = result.files["second.xml"];
    EXPECT_NE(doc.find(" root=\"/elsewhere\" title=\"from first\""), std::string::npos) << doc;
}

TEST(renderer, position_report_follows_stats_on)
{
    // Without stats_on the wait ends with one empty line and nothing else.
    for (std::vector<std::string> settings : {std::vector<std::string>{}, {"stats_on=0"}}) {
        std::vector<std::string> args = {"colour:red", "out=24", "-filter", "greyscale", "-consumer", "null"};
        args.insert(args.end(), settings.begin(), settings.end());
        program_result quiet = run_renderer({args});
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "\n");
        EXPECT_EQ(quiet.out, "");
    }

    // Long enough that the polls, 10 ms apart, see the render move however
    // fast the machine renders a colour.
    program_result loud = run_renderer({{"colour:red", "out=999", "-consumer", "null", "stats_on=1"}});
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(loud.out, "");
    ASSERT_GE(loud.err.size(), 1u);
    EXPECT_EQ(loud.err.back(), '\n');
    std::istringstream lines(loud.err.substr(0, loud.err.size() - 1));
    std::string line;
    int last = 0, count = 0;
    const std::string prefix = "Current Position: ";
    while (std::getline(lines, line)) {
        // The position is right-aligned in ten characters.
        ASSERT_EQ(line.size(), prefix.size() + 10) << line;
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        std::string field = line.substr(prefix.size());
        size_t digits = field.find_first_not_of(' ');
        ASSERT_NE(digits, std::string::npos) << line;
        ASSERT_EQ(field.find_first_not_of("0123456789", digits), std::string::npos) << line;
        int position = std::stoi(field.substr(digits));
        EXPECT_GT(position, last);
        EXPECT_LE(position, 999);
        last = position;
        count++;
    }
    EXPECT_GE(count, 1) << loud.err;
}

TEST(renderer, a_users_terminate_on_pause_wins)
{
    // The consumer then waits on the last frame instead of ending the run.
    renderer_run run{{"colour:red", "out=2", "-consumer", "null", "terminate_on_pause=0"}};
    // The test passes only by reaching this limit, so it takes the full five seconds. A shorter
    // limit could be reached by a slow start alone.
    run.timeout_seconds = 5;
    EXPECT_TRUE(run_renderer(run).timed_out);
}

TEST(renderer, a_consumer_that_stops_at_once_prints_nothing)
{
    // The xml consumer does all its work while it starts.
    program_result result =
        run_renderer({{"colour:red", "out=4", "-consumer", "xml:out.xml", "stats_on=1", "title=done"}});
    EXPECT_EQ(result.status, 0);
    // By the time the wait would begin the consumer has already stopped, so neither position lines
    // nor the closing empty line appear, even with stats_on=1.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.files["out.xml"].find("title=\"done\""), std::string::npos);
}

// The project holds the arguments up to the service that cannot be made, and err is the whole of
// standard error.
struct unmade_case {
    const char *name;
    std::vector<std::string> project;
    std::string err;
};

void PrintTo(const unmade_case &c, std::ostream *os)
{
    *os << c.name;
}

class renderer_unmade_service : public testing::TestWithParam<unmade_case> {};

TEST_P(renderer_unmade_service, fails_the_run_before_anything_is_written)
{
    const unmade_case &c = GetParam();
    // Each case gets both files, but only the last word of two of them loads one. They hide the
    // unknown service inside a project file, where it is not among the arguments.
    const files_left projects = {{"filter.inigo", "colour:red\nout=4\n-filter\nnosuchfilter\n"},
                                 {"link.inigo", "-chain\ncolour:red\nout=4\n-link\nnosuchlink\n"}};
    // Rendering and saving must both refuse the project, with the same message.
    const std::vector<std::string> outcomes[] = {{"-consumer", "xml:out.xml"}, {"-serialise", "p.inigo"}};
    for (const auto &outcome : outcomes) {
        std::vector<std::string> args = c.project;
        args.insert(args.end(), outcome.begin(), outcome.end());
        program_result result = run_renderer({args, projects});
        EXPECT_EQ(result.status, 1) << outcome.front();
        EXPECT_EQ(result.err, c.err) << outcome.front();
        EXPECT_EQ(result.out, "");
        // The directory must hold the two project files unchanged and nothing else: no out.xml and
        // no p.inigo.
        EXPECT_EQ(result.files, projects) << outcome.front();
    }
}

// A mixer is made as a transition, so its message says transition. With two unknown filters only
// the first is reported. An escape character in a name is written as \033 and does not reach the
// terminal raw.
INSTANTIATE_TEST_SUITE_P(
    cases, renderer_unmade_service,
    testing::Values(
        unmade_case{
            "filter", {"colour:red", "out=4", "-filter", "nosuchfilter"}, "Cannot make filter \"nosuchfilter\"\n"},
        // Named by service, without its argument.
        unmade_case{"filter_with_argument",
                    {"colour:red", "out=4", "-filter", "nosuchfilter:arg", "level=2"},
                    "Cannot make filter \"nosuchfilter\"\n"},
        unmade_case{
            "attach", {"colour:red", "out=4", "-attach", "nosuchfilter"}, "Cannot make filter \"nosuchfilter\"\n"},
        unmade_case{"attach_cut",
                    {"colour:red", "out=4", "-attach-cut", "nosuchfilter"},
                    "Cannot make filter \"nosuchfilter\"\n"},
        unmade_case{"attach_track",
                    {"colour:red", "out=4", "-attach-track", "nosuchfilter"},
                    "Cannot make filter \"nosuchfilter\"\n"},
        unmade_case{"attach_clip",
                    {"colour:red", "out=4", "-attach-clip", "nosuchfilter"},
                    "Cannot make filter \"nosuchfilter\"\n"},
        unmade_case{"transition",
                    {"colour:red", "out=4", "-track", "colour:blue", "out=4", "-transition", "nosuchtransition"},
                    "Cannot make transition \"nosuchtransition\"\n"},
        unmade_case{"mixer",
                    {"colour:red", "out=4", "colour:blue", "out=4", "-mix", "2", "-mixer", "nosuchmixer"},
                    "Cannot make transition \"nosuchmixer\"\n"},
        unmade_case{
            "link", {"-chain", "colour:red", "out=4", "-link", "nosuchlink"}, "Cannot make link \"nosuchlink\"\n"},
        unmade_case{"filter_in_a_project_file", {"filter.inigo"}, "Cannot make filter \"nosuchfilter\"\n"},
        unmade_case{"link_in_a_project_file", {"link.inigo"}, "Cannot make link \"nosuchlink\"\n"},
        unmade_case{"the_first_is_named",
                    {"colour:red", "out=4", "-filter", "first", "-filter", "second"},
                    "Cannot make filter \"first\"\n"},
        unmade_case{"name_escaped",
                    {"colour:red", "out=4", "-filter", "bad\033[2Jname"},
                    "Cannot make filter \"bad\\033[2Jname\"\n"}),
    [](const testing::TestParamInfo<unmade_case> &info) { return std::string(info.param.name); });

TEST(renderer, services_mlt_makes_are_not_refused)
{
    // MLT tries other services of its own while it makes these, some in vain.
    program_result result = run_renderer(
        {{"colour:red", "out=4",     "-attach-track", "greyscale", "-track",       "-chain",     "colour:blue", "out=4",
          "-link",      "timeremap", "-filter",       "greyscale", "colour:green", "out=4",      "-mix",        "2",
          "-mixer",     "luma",      "-transition",   "composite", "-consumer",    "xml:out.xml"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string &doc = result.files["out.xml"];
    // In the document a service name stands alone between two tags, so the brackets keep a longer
    // text that contains the name from matching.
    for (const char *service : {"greyscale", "timeremap", "luma", "composite"})
        EXPECT_NE(doc.find(std::string(">") + service + "<"), std::string::npos) << service;
}

TEST(renderer, an_xml_document_that_cannot_be_written_fails_the_run)
{
    const struct {
        std::string consumer;
        files_left files, links;
        std::vector<std::string> launcher;
        std::string err;
    } cases[] = {
        {"xml:missing_dir/out.xml",
         {},
         {},
         {},
         "reelwright_renderer: missing_dir/out.xml: consumer \"xml\" could not write it: No such file or directory\n"},
        {"xml:out.xml",
         {{"out.xml/kept", ""}},
         {},
         {},
         "reelwright_renderer: out.xml: consumer \"xml\" could not write it: Is a directory\n"},
        {"xml:full.xml",
         {},
         {{"full.xml", "/dev/full"}},
         {},
         "reelwright_renderer: full.xml: consumer \"xml\" could not write it: No space left on device\n"},
        {"xml:bad\033[2J/out.xml",
         {},
         {},
         {},
         "reelwright_renderer: bad\\033[2J/out.xml: consumer \"xml\" could not write it: No such file or directory\n"},
        // Without a file the document goes to standard output.
        {"xml",
         {},
         {},
         {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"},
         "reelwright_renderer: standard output: consumer \"xml\" could not write it: No space left on device\n"},
    };
    for (const auto &c : cases) {
        renderer_run run{{"colour:red", "out=4", "-consumer", c.consumer}, c.files, c.links};
        run.launcher = c.launcher;
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 1) << c.consumer;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.files, c.files) << c.consumer;
    }
}

// The env entries choose MLT's default consumer or make a consumer's drivers unavailable, so that
// failures can be had without special hardware.
struct consumer_case {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string err_end; // the whole of standard error when the run succeeds
};

void PrintTo(const consumer_case &c, std::ostream *os)
{
    *os << c.name;
}

class renderer_consumer : public testing::TestWithParam<consumer_case> {};

TEST_P(renderer_consumer, ends_with_its_status_and_message)
{
    const consumer_case &c = GetParam();
    program_result result = run_renderer({c.args, {}, {}, c.env});
    EXPECT_EQ(result.status, c.status) << result.err;
    // In a failed run MLT may log lines of its own before the renderer's message, so only the end
    // is compared.
    if (c.status == 0)
        EXPECT_EQ(result.err, c.err_end);
    else
        EXPECT_TRUE(ends_with(result.err, c.err_end)) << result.err;
    EXPECT_EQ(result.out, "");
}

// A consumer is named without its argument, so "no_such_consumer:arg" appears as
// "no_such_consumer". The avformat message starts with a line feed in the table to show that it
// begins a line of its own. The last two cases succeed: an earlier unknown consumer does not
// matter, and a save works with a consumer that cannot be made.
INSTANTIATE_TEST_SUITE_P(
    cases, renderer_consumer,
    testing::Values(
        consumer_case{"unknown_id",
                      {"colour:red", "-consumer", "no_such_consumer:arg"},
                      {},
                      1,
                      "Cannot make consumer \"no_such_consumer\"\n"},
        consumer_case{"unknown_last_id",
                      {"colour:red", "-consumer", "xml:out.xml", "-consumer", "nope"},
                      {},
                      1,
                      "Cannot make consumer \"nope\"\n"},
        consumer_case{"empty_id", {"colour:red", "-consumer", ":out.xml"}, {}, 1, "Cannot make consumer \"\"\n"},
        consumer_case{"unknown_default",
                      {"colour:red"},
                      {"MLT_CONSUMER=no_such_consumer"},
                      1,
                      "Cannot make MLT's default consumer\n"},
        consumer_case{"unknown_default_after_option",
                      {"colour:red", "-consumer"},
                      {"MLT_CONSUMER=no_such_consumer"},
                      1,
                      "Cannot make MLT's default consumer\n"},
        consumer_case{"does_not_start",
                      {"colour:red", "out=4", "-consumer", "sdl2"},
                      {"SDL_VIDEODRIVER=no_such_driver", "SDL_AUDIODRIVER=no_such_driver"},
                      1,
                      "Cannot start consumer \"sdl2\"\n"},
        consumer_case{"cannot_open_its_output",
                      {"colour:red", "out=4", "-consumer", "avformat:missing/out.mkv", "vcodec=ffv1", "an=1"},
                      {},
                      1,
                      "\nConsumer \"avformat\" could not render the project\n"},
        // Only the last consumer counts, and saving needs none.
        consumer_case{
            "unknown_then_known", {"colour:red", "out=4", "-consumer", "nope", "-consumer", "xml:out.xml"}, {}, 0, ""},
        consumer_case{"unknown_when_saving",
                      {"colour:red", "-consumer", "nope", "-serialise", "p.inigo"},
                      {},
                      0,
                      "Project saved as p.inigo.\n"}),
    [](const testing::TestParamInfo<consumer_case> &info) { return std::string(info.param.name); });

TEST(renderer, renders_a_video_through_avformat)
{
    temp_dir dir;
    program_result result = run_renderer({{"colour:red", "out=9", "-filter", "greyscale", "-consumer",
                                           "avformat:clip.mkv", "vcodec=ffv1", "an=1", "stats_on=1"},
                                          {},
                                          {},
                                          {},
                                          dir.path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // "out" names the last frame: frames 0 to 9 are ten.
    EXPECT_EQ(count_video_frames(dir.path + "/clip.mkv"), 10);
}

TEST(renderer, closed_standard_streams_reach_no_file_of_its_own)
{
    // A closed standard error would be the first file opened, the video
    // among them, and take the position lines.
    for (int fd : {0, 1, 2}) {
        temp_dir dir;
        renderer_run run;
        // Long enough for the polls, 10 ms apart, to see the render move.
        run.args = {"colour:red", "out=199", "-consumer", "avformat:clip.mkv", "vcodec=ffv1", "an=1", "stats_on=1"};
        run.dir = dir.path;
        run.closed_fds = {fd};
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 0) << fd << ": " << result.err;
        EXPECT_EQ(result.err.find("Current Position"), fd == 2 ? std::string::npos : 0u) << fd;
        const std::string clip = read_file(dir.path + "/clip.mkv");
        EXPECT_EQ(clip.find("Current Position"), std::string::npos) << fd;
        EXPECT_EQ(count_video_frames(dir.path + "/clip.mkv"), 200) << fd;

        run.args = {"colour:red", "out=9", "-serialise", "p.inigo"};
        result = run_renderer(run);
        EXPECT_EQ(result.status, 0) << fd;
        EXPECT_EQ(read_file(dir.path + "/p.inigo"), "colour:red\nout=9\n") << fd;
    }
}

TEST(renderer, consumer_in_and_out_limit_the_render)
{
    // As with MLT's own tool, "in" and "out" given to the consumer trim the project.
    temp_dir dir;
    program_result result = run_renderer(
        {{"colour:red", "out=29", "-consumer", "avformat:clip.mkv", "vcodec=ffv1", "an=1", "in=5", "out=9"},
         {},
         {},
         {},
         dir.path});
    EXPECT_EQ(result.status, 0) << result.err;
    // Both ends are included: frames 5 to 9 are five.
    EXPECT_EQ(count_video_frames(dir.path + "/clip.mkv"), 5);
}

TEST(renderer, a_saved_project_renders_the_same_frames)
{
    temp_dir dir;
    const std::vector<std::string> project = {"colour:red",  "out=11", "-track",  "colour:blue", "out=11",
                                              "-transition", "luma",   "-filter", "greyscale"};
    // Takes its arguments by value and returns a longer copy, so project itself stays as it is and
    // calls can be nested.
    auto with = [&](std::vector<std::string> args, const std::vector<std::string> &tail) {
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    // A lossy codec could blur a difference or add one. With ffv1, equal checksums mean equal
    // frames.
    const std::vector<std::string> lossless = {"vcodec=ffv1", "an=1"};

    program_result direct =
        run_renderer({with(with(project, {"-consumer", "avformat:direct.mkv"}), lossless), {}, {}, {}, dir.path});
    ASSERT_EQ(direct.status, 0) << direct.err;
    // The reference for the loop: the project rendered straight from its arguments, without a file
    // in between.
    std::string direct_frames = video_frame_md5s(dir.path + "/direct.mkv");
    // Loaded back by this program and by MLT's own tool.
    for (const std::string name : {"project.inigo", "project.melt"}) {
        // The same project is saved under either ending, since both count as project files.
        program_result saved = run_renderer({with(project, {"-serialise", name}), {}, {}, {}, dir.path});
        ASSERT_EQ(saved.status, 0) << saved.err;
        program_result again =
            run_renderer({with({name, "-consumer", "avformat:again.mkv"}, lossless), {}, {}, {}, dir.path});
        ASSERT_EQ(again.status, 0) << again.err;
        // out=11 makes twelve frames. The count keeps two lists of checksums that are both too
        // short from passing as equal.
        EXPECT_EQ(count_video_frames(dir.path + "/again.mkv"), 12) << name;
        EXPECT_EQ(video_frame_md5s(dir.path + "/again.mkv"), direct_frames) << name;
        // MLT's tool has to read the same file, so the saved form cannot be one that only the
        // renderer understands.
        program_result melt = run_melt(with({name, "-consumer", "avformat:melt.mkv"}, lossless), dir.path, {});
        ASSERT_EQ(melt.status, 0) << melt.err;
        EXPECT_EQ(video_frame_md5s(dir.path + "/melt.mkv"), direct_frames) << name;
    }
}
