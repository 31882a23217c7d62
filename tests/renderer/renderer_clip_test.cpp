// SPDX-License-Identifier: MIT
// Real clips made by ffmpeg, rendered by reelwright_renderer and by MLT's own
// command-line tool on the same command lines, and compared with ffprobe.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "renderer_test_support.h"

namespace {

// The clips every test here renders, made once.
struct clips : testing::Test {
    // Static, because googletest makes a new fixture object for each test while the clips have to
    // outlast them all. Derived fixtures share this same pointer.
    static temp_dir *dir;

    static void SetUpTestSuite()
    {
        dir = new temp_dir;
        const std::string sound = "sine=frequency=440:sample_rate=48000";
        make_test_clip(dir->path, "a30.mp4", "testsrc=size=640x360:rate=30", "2", true);
        make_test_clip(dir->path, "b24.mp4", "testsrc=size=1280x720:rate=24", "1", false);
        make_clip(dir->path, "tone.wav", {"-f", "lavfi", "-i", sound, "-t", "1"});
        write_file(dir->path + "/small.profile", "description=small\nframe_rate_num=15\nframe_rate_den=1\n"
                                                 "width=160\nheight=120\nprogressive=1\nsample_aspect_num=1\n"
                                                 "sample_aspect_den=1\ndisplay_aspect_num=4\ndisplay_aspect_den=3\n"
                                                 "colorspace=601\n");
    }

    static void TearDownTestSuite()
    {
        delete dir;
        // The next suite sets the pointer again; until then null marks that there is no directory.
        dir = nullptr;
    }
};

temp_dir *clips::dir = nullptr;

struct clip_command {
    const char *name;
    std::vector<std::string> project;
    std::vector<std::string> settings; // after "-consumer avformat:FILE"
    // Entries of the form NAME=value, given to both programs.
    std::vector<std::string> env;
};

// googletest finds this through the parameter's namespace and prints the name in its messages,
// where it would otherwise dump the bytes of the struct. It has to stay in the same namespace as
// the type.
void PrintTo(const clip_command &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the shared clips with a parameter, so that a test can use both dir and GetParam().
struct renderer_and_melt_on_clips : clips, testing::WithParamInterface<clip_command> {};

// Builds the same command line for both programs, with only the output name differing. Both codecs
// are lossless, so the frames read back are the frames that were rendered. The case's settings
// come last, where they still belong to the consumer.
std::vector<std::string> command_line(const clip_command &c, const std::string &output)
{
    std::vector<std::string> args = c.project;
    args.insert(args.end(), {"-consumer", "avformat:" + output, "vcodec=ffv1", "acodec=pcm_s16le"});
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    return args;
}

} // namespace

TEST_P(renderer_and_melt_on_clips, write_the_same_streams)
{
    const clip_command &c = GetParam();
    // MLT's own tool runs first and sets the expected result. File names are relative and both
    // programs run in the clips' directory.
    program_result melt = run_melt(command_line(c, "melt.mkv"), dir->path, c.env);
    ASSERT_EQ(melt.status, 0) << melt.err;
    program_result ours = run_renderer({command_line(c, "ours.mkv"), {}, {}, c.env, dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    const std::string expected = probe_media(dir->path + "/melt.mkv");
    EXPECT_EQ(probe_media(dir->path + "/ours.mkv"), expected);

    // The same when every thread the renderer makes gets ahead of it.
    std::vector<std::string> env = c.env;
    const std::vector<std::string> delay = start_delay_env();
    // The case's own variables are kept, since MLT_PROFILE among them decides which streams are
    // expected.
    env.insert(env.end(), delay.begin(), delay.end());
    program_result held = run_renderer({command_line(c, "held.mkv"), {}, {}, env, dir->path});
    ASSERT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(probe_media(dir->path + "/held.mkv"), expected);
    // The stream summary cannot tell one picture from another. Comparing the sums of the frames
    // also catches a delayed start that drops, repeats or changes some of them.
    EXPECT_EQ(frame_md5s(dir->path + "/held.mkv"), frame_md5s(dir->path + "/ours.mkv"));
}

// The function at the end turns the case's name into part of the test's name, so names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    commands, renderer_and_melt_on_clips,
    testing::Values(
        // The profile is fitted to the first clip.
        clip_command{"fitted_640x360_30", {"a30.mp4"}, {}, {}},
        clip_command{"fitted_1280x720_24", {"b24.mp4", "-filter", "greyscale", "a30.mp4"}, {}, {}},
        // A first clip without a video format of its own keeps MLT's default.
        clip_command{"colour_first", {"colour:red", "out=4", "a30.mp4"}, {}, {}},
        clip_command{"sound_first", {"tone.wav", "a30.mp4"}, {}, {}},
        // A profile that is named is used as it is.
        clip_command{"mlt_profile_variable", {"a30.mp4"}, {}, {"MLT_PROFILE=atsc_720p_25"}},
        clip_command{"profile_option", {"-profile", "atsc_720p_30", "b24.mp4"}, {}, {}},
        clip_command{"profile_option_late", {"b24.mp4", "-profile", "small.profile"}, {}, {}},
        // MLT_PROFILE wins, as with MLT's own tool.
        clip_command{
            "variable_over_profile_option", {"a30.mp4", "-profile", "atsc_720p_30"}, {}, {"MLT_PROFILE=atsc_720p_25"}},
        // Consumer settings that change the rate or the size re-time the project.
        clip_command{"consumer_frame_rate", {"a30.mp4"}, {"frame_rate_num=30", "frame_rate_den=1"}, {}},
        clip_command{"consumer_faster_rate", {"b24.mp4"}, {"frame_rate_num=50"}, {}},
        clip_command{"consumer_profile", {"b24.mp4"}, {"mlt_profile=atsc_720p_30"}, {}},
        clip_command{"consumer_size", {"a30.mp4"}, {"width=320", "height=240"}, {}},
        // Settings that change neither leave the profile fitted.
        clip_command{"consumer_progressive", {"a30.mp4"}, {"progressive=1"}, {}}),
    [](const testing::TestParamInfo<clip_command> &info) { return std::string(info.param.name); });

namespace {

// Has no environment, and its settings include the codecs, because one of the cases uses a
// different one.
struct trim_case {
    const char *name;
    std::vector<std::string> project;
    std::vector<std::string> settings; // after "-consumer avformat:FILE"
};

void PrintTo(const trim_case &c, std::ostream *os)
{
    *os << c.name;
}

struct renderer_and_melt_trim : clips, testing::WithParamInterface<trim_case> {};

} // namespace

TEST_P(renderer_and_melt_trim, start_at_the_same_frame)
{
    const trim_case &c = GetParam();
    // Adds only the output; codecs and trim points both come from the case.
    auto with_output = [&](const std::string &output) {
        std::vector<std::string> args = c.project;
        args.insert(args.end(), {"-consumer", "avformat:" + output});
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        return args;
    };
    program_result melt = run_melt(with_output("melt.mkv"), dir->path, {});
    ASSERT_EQ(melt.status, 0) << melt.err;
    program_result ours = run_renderer({with_output("ours.mkv"), {}, {}, {}, dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    // Two renders that start one frame apart could have the same length and format, so the frames
    // themselves are compared.
    EXPECT_EQ(frame_md5s(dir->path + "/ours.mkv"), frame_md5s(dir->path + "/melt.mkv"));
}

// Frame 60 is the first one after a30.mp4. With in=50 and out=70 the render therefore takes frames
// 50 to 59 from the first clip and 60 to 70 from the second, while in=65 starts past the cut.
INSTANTIATE_TEST_SUITE_P(
    trims, renderer_and_melt_trim,
    testing::Values(
        trim_case{"one_clip", {"a30.mp4"}, {"vcodec=ffv1", "acodec=pcm_s16le", "in=10", "out=39"}},
        trim_case{"one_clip_in_only", {"a30.mp4"}, {"vcodec=ffv1", "acodec=pcm_s16le", "in=45"}},
        trim_case{
            "two_clips_across_the_cut", {"a30.mp4", "b24.mp4"}, {"vcodec=ffv1", "acodec=pcm_s16le", "in=50", "out=70"}},
        trim_case{"two_clips_in_the_second", {"a30.mp4", "b24.mp4"}, {"vcodec=ffv1", "acodec=pcm_s16le", "in=65"}},
        trim_case{"x264", {"a30.mp4"}, {"vcodec=libx264", "preset=ultrafast", "an=1", "in=5", "out=20"}}),
    [](const testing::TestParamInfo<trim_case> &info) { return std::string(info.param.name); });

TEST_F(clips, fitted_render_keeps_the_clip_and_its_end)
{
    // The whole clip, at its own size and rate: none of the end is lost.
    program_result ours = run_renderer({{"a30.mp4", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "acodec=pcm_s16le",
                                         "frame_rate_num=30", "frame_rate_den=1"},
                                        {},
                                        {},
                                        {},
                                        dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    // Two seconds at 30 frames per second. A lower count would mean that the end was cut off.
    EXPECT_EQ(count_video_frames(dir->path + "/out.mkv"), 60);
    // The second render has no sound and names no rate, so size and rate can come only from the
    // fitted profile. The duration then depends on the video alone: 60 / 30 is 2.000000 seconds.
    ours = run_renderer({{"a30.mp4", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "an=1"}, {}, {}, {}, dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(probe_media(dir->path + "/out.mkv"),
              "codec_type=video|width=640|height=360|field_order=unknown|r_frame_rate=30/1|nb_read_frames=60\n"
              "duration=2.000000\n");
}

TEST_F(clips, a_profile_mlt_cannot_load_is_refused)
{
    struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string name;
    } cases[] = {
        {{"a30.mp4", "-profile", "no_such_profile", "-consumer", "avformat:out.mkv"}, {}, "no_such_profile"},
        {{"a30.mp4", "-profile", "tone.wav", "-serialise", "p.inigo"}, {}, "tone.wav"},
        {{"a30.mp4", "-consumer", "avformat:out.mkv"}, {"MLT_PROFILE=no_such_profile"}, "no_such_profile"},
        {{"a30.mp4", "-profile", "missing/atsc_720p_30"}, {}, "missing/atsc_720p_30"},
        // Either name must load, even though the variable wins.
        {{"a30.mp4", "-profile", "no_such_profile"}, {"MLT_PROFILE=atsc_720p_25"}, "no_such_profile"},
        {{"a30.mp4", "-profile", "atsc_720p_25"}, {"MLT_PROFILE=no_such_profile"}, "no_such_profile"},
    };
    for (const auto &c : cases) {
        program_result result = run_renderer({c.args, {}, {}, c.env, dir->path});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, "reelwright_renderer: " + c.name + ": cannot load the MLT profile\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir->path + "/out.mkv")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir->path + "/p.inigo")) << c.name;
    }
}

TEST_F(clips, the_profile_option_stays_in_the_project_text)
{
    program_result saved =
        run_renderer({{"-profile", "atsc_720p_30", "a30.mp4", "-serialise", "p.inigo"}, {}, {}, {}, dir->path});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.err, "Project saved as p.inigo.\n");
    // The option and its value are saved as two ordinary lines, while "-serialise" and its operand
    // are left out. Without those two lines the project would lose its named profile when it is
    // read back.
    EXPECT_EQ(read_file(dir->path + "/p.inigo"), "-profile\natsc_720p_30\na30.mp4\n");
}

TEST_F(clips, clips_and_project_files_that_cannot_be_loaded_fail_the_run)
{
    write_file(dir->path + "/has_missing.inigo", "a30.mp4\nnot_here.mp4\n");
    write_file(dir->path + "/escape.inigo", "bad\033[2Jname.mp4\n");
    struct {
        std::vector<std::string> args;
        std::string err_end;
    } cases[] = {
        {{"a30.mp4", "not_here.mp4", "b24.mp4", "-consumer", "avformat:out.mkv"},
         "Cannot load clip \"not_here.mp4\"\n"},
        {{"not_here.mp4", "-serialise", "p.inigo"}, "Cannot load clip \"not_here.mp4\"\n"},
        {{"has_missing.inigo", "-consumer", "avformat:out.mkv"}, "Cannot load clip \"not_here.mp4\"\n"},
        {{"escape.inigo", "-consumer", "avformat:out.mkv"}, "Cannot load clip \"bad\\033[2Jname.mp4\"\n"},
        {{"a30.mp4", "missing.inigo", "-consumer", "avformat:out.mkv"},
         "reelwright_renderer: missing.inigo: cannot read the project file: No such file or directory\n"},
        {{"missing.inigo", "-serialise", "p.inigo"},
         "reelwright_renderer: missing.inigo: cannot read the project file: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        program_result result = run_renderer({c.args, {}, {}, {}, dir->path});
        EXPECT_EQ(result.status, 1) << c.err_end;
        ASSERT_GE(result.err.size(), c.err_end.size());
        EXPECT_EQ(result.err.substr(result.err.size() - c.err_end.size()), c.err_end) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir->path + "/out.mkv")) << c.err_end;
        EXPECT_FALSE(std::filesystem::exists(dir->path + "/p.inigo")) << c.err_end;
    }
}

TEST_F(clips, mlt_warnings_are_shown)
{
    program_result result =
        run_renderer({{"colour:red", "out=2", "-consumer", "avformat:out.mkv", "vcodec=nosuchcodec", "an=1"},
                      {},
                      {},
                      {},
                      dir->path});
    // The codec is unknown on purpose, because that makes MLT give a warning the user has to see.
    EXPECT_NE(result.err.find("video codec nosuchcodec unrecognised - ignoring"), std::string::npos) << result.err;
    // The notices of MLT's modules as the factory starts are not.
    EXPECT_EQ(result.err.find("LADSPA"), std::string::npos) << result.err;
}

namespace {

struct stop_case {
    const char *name;
    int signal_number;
    const char *output;
    // The exit status, which follows the shell's rule of 128 plus the signal number: SIGINT is 2
    // and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
    int status;
};

void PrintTo(const stop_case &c, std::ostream *os)
{
    *os << c.name;
}

struct renderer_stopped : clips, testing::WithParamInterface<stop_case> {};

} // namespace

TEST_P(renderer_stopped, leaves_a_playable_file)
{
    const stop_case &c = GetParam();
    // The longest colour clip: the signal comes long before its end.
    stopped_run run = stop_renderer({"colour:red", "out=14999", "-consumer", std::string("avformat:") + c.output,
                                     "vcodec=libx264", "preset=ultrafast", "an=1"},
                                    dir->path, c.output, c.signal_number);
    // Checked first, because a run that ended before the signal was sent says nothing about how
    // signals are handled.
    ASSERT_FALSE(run.ended_early) << run.err;
    // The renderer has to catch the signal and exit by itself. WEXITSTATUS has a meaning only when
    // this holds.
    ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status);
    EXPECT_EQ(WEXITSTATUS(run.wait_status), c.status);
    const std::string prefix = "\nInterrupted at frame ";
    const size_t at = run.err.rfind(prefix);
    // The search runs from the end, as this message comes after anything else the run printed.
    ASSERT_NE(at, std::string::npos) << run.err;
    long long frame = 0, frames = 0;
    // Both numbers must be read, or the checks below would compare the zeros set above.
    ASSERT_EQ(std::sscanf(run.err.c_str() + at + prefix.size(), "%lld of %lld", &frame, &frames), 2) << run.err;
    // Frames count from 0, so out=14999 makes 15000. A frame number strictly between 0 and that
    // total shows a run stopped on its way.
    EXPECT_EQ(frames, 15000);
    EXPECT_GT(frame, 0);
    EXPECT_LT(frame, frames);
    EXPECT_EQ(run.err.back(), '\n');

    // The file reads to its end without an error, and has a duration.
    const std::string path = dir->path + "/" + c.output;
    // Decodes the whole file and throws the result away, printing errors only, so an empty error
    // text means that all of it could be read. An MP4 file that was never finished has no index
    // and would fail here.
    program_run decode;
    decode.program = FFMPEG;
    decode.args = {"-v", "error", "-i", path, "-f", "null", "-"};
    decode.collect_files = false;
    program_result decoded = run_program(decode);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.err, "");
    const std::string probe = probe_media(path);
    const size_t duration = probe.find("duration=");
    ASSERT_NE(duration, std::string::npos) << probe;
    // The 9 is the length of "duration=", so the number starts right after it.
    EXPECT_GT(std::stod(probe.substr(duration + 9)), 0.0) << probe;
    // The count is of the frames the file holds.
    EXPECT_EQ(count_video_frames(path), frame) << run.err;
}

INSTANTIATE_TEST_SUITE_P(signals, renderer_stopped,
                         testing::Values(stop_case{"sigint_mp4", SIGINT, "out.mp4", 130},
                                         stop_case{"sigterm_mkv", SIGTERM, "out.mkv", 143},
                                         stop_case{"sighup_mp4", SIGHUP, "out.mp4", 129}),
                         [](const testing::TestParamInfo<stop_case> &info) { return std::string(info.param.name); });

TEST_F(clips, a_terminal_shows_a_progress_line)
{
    program_result shown = run_renderer_on_terminal(
        {"colour:red", "out=599", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "an=1"}, dir->path);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err.compare(0, 7, "\rFrame "), 0) << shown.err;
    EXPECT_NE(shown.err.find(" of 600, "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("%, "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" fps, "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" left"), std::string::npos) << shown.err;
    // Cleared before the closing line feed, which the terminal shows as CR LF.
    const size_t last = shown.err.rfind("\r", shown.err.size() - 3);
    ASSERT_NE(last, std::string::npos);
    const size_t blanked = shown.err.rfind("\r", last - 1);
    ASSERT_NE(blanked, std::string::npos);
    EXPECT_EQ(shown.err.substr(shown.err.size() - 3), "\r\r\n");
    EXPECT_EQ(shown.err.find_first_not_of(' ', blanked + 1), last) << shown.err;
    EXPECT_EQ(shown.err.find("Current Position"), std::string::npos);

    // With stats_on the positions are printed as before, and no progress line;
    // the clip lasts long enough for the polls, 10 ms apart, to see it move.
    program_result positions =
        run_renderer_on_terminal({"colour:red", "out=999", "-consumer", "null", "stats_on=1"}, dir->path);
    EXPECT_EQ(positions.status, 0);
    EXPECT_NE(positions.err.find("Current Position: "), std::string::npos) << positions.err;
    EXPECT_EQ(positions.err.find("Frame "), std::string::npos) << positions.err;
}
