// SPDX-License-Identifier: MIT
// The renderer's own choice of a faster render: the frames of every stream
// are those of MLT's own tool and of the renderer with the choice turned
// off, and a project with a service that is not known to be safe is
// rendered as it was asked for.

#include <gtest/gtest.h>
#include <ostream>
#include <sched.h>
#include <string>
#include <vector>

#include "renderer_test_support.h"

namespace {

struct clips : testing::Test {
    static temp_dir *dir;

    static void SetUpTestSuite()
    {
        dir = new temp_dir;
        make_test_clip(dir->path, "a.mp4", "testsrc2=size=320x240:rate=25", "2", true);
        make_test_clip(dir->path, "b.mp4", "testsrc=size=320x240:rate=25", "2", false);
    }

    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
};

temp_dir *clips::dir = nullptr;

int usable_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The lines that -verbose prints about the choice, "" when there is none.
std::string choice_lines(const std::string &err)
{
    std::string lines;
    std::string::size_type at = 0;
    while (at < err.size()) {
        const std::string::size_type end = std::min(err.find('\n', at), err.size());
        const std::string line = err.substr(at, end - at);
        if (line.rfind("Rendering ", 0) == 0 || line.rfind("Encoding ", 0) == 0)
            lines += (lines.empty() ? "" : "\n") + line;
        at = end + 1;
    }
    return lines;
}

const char slices_line[] =
    "Encoding FFV1 version 3 in 24 slices side by side: it is lossless, its frames decode the same";

struct speed_case {
    const char *name;
    std::vector<std::string> project;
    std::vector<std::string> settings; // after "-consumer avformat:FILE"
    const char *output_extension;
    const char *choice; // what -verbose says is chosen, on two processors or more
};

void PrintTo(const speed_case &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<std::string> command_line(const speed_case &c, const std::string &output)
{
    std::vector<std::string> args = c.project;
    args.insert(args.end(), {"-consumer", "avformat:" + output + c.output_extension});
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    return args;
}

struct frames_rendered_side_by_side : clips, testing::WithParamInterface<speed_case> {};

} // namespace

TEST_P(frames_rendered_side_by_side, are_the_frames_rendered_one_after_another)
{
    const speed_case &c = GetParam();
    std::vector<std::string> fast = command_line(c, "fast"), plain = command_line(c, "plain");
    fast.push_back("-verbose");
    plain.push_back("-no-speedup");
    program_result ours = run_renderer({fast, {}, {}, {}, dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    if (usable_processors() >= 2) {
        EXPECT_NE(choice_lines(ours.err).find(c.choice), std::string::npos) << ours.err;
    }
    program_result as_melt = run_renderer({plain, {}, {}, {}, dir->path});
    ASSERT_EQ(as_melt.status, 0) << as_melt.err;
    program_result melt = run_melt(command_line(c, "melt"), dir->path, {});
    ASSERT_EQ(melt.status, 0) << melt.err;

    const std::string expected = frame_md5s(dir->path + "/melt" + c.output_extension);
    ASSERT_NE(expected, "");
    EXPECT_EQ(frame_md5s(dir->path + "/fast" + c.output_extension), expected);
    EXPECT_EQ(frame_md5s(dir->path + "/plain" + c.output_extension), expected);
}

INSTANTIATE_TEST_SUITE_P(
    projects, frames_rendered_side_by_side,
    testing::Values(
        speed_case{"x264_three_filters",
                   {"a.mp4", "-filter", "greyscale", "-filter", "boxblur", "-filter", "frei0r.glow"},
                   {"vcodec=libx264", "acodec=aac"},
                   ".mp4",
                   " frames side by side: "},
        speed_case{"ffv1_brightness_and_frei0r",
                   {"a.mp4", "-filter", "brightness", "level=0.7", "-filter", "frei0r.sharpness"},
                   {"vcodec=ffv1"},
                   ".mkv",
                   " frames side by side: "},
        speed_case{"ffv1_in_slices",
                   {"a.mp4", "-filter", "brightness", "level=0.7"},
                   {"vcodec=ffv1", "acodec=pcm_s16le"},
                   ".mkv",
                   slices_line},
        speed_case{
            "ffv1_preset_in_slices", {"a.mp4", "-filter", "sepia"}, {"properties=lossless/FFV1"}, ".mkv", slices_line},
        speed_case{"luma_between_tracks",
                   {"a.mp4", "-track", "b.mp4", "-transition", "luma", "in=0", "out=24", "-filter", "boxblur"},
                   {"vcodec=ffv1", "acodec=pcm_s16le"},
                   ".mkv",
                   " frames side by side: "},
        speed_case{"mix_and_sound_filter",
                   {"a.mp4", "out=30", "b.mp4", "-mix", "10", "-mixer", "luma", "-mixer", "mix", "-filter", "volume",
                    "gain=0.5", "-filter", "boxblur"},
                   {"vcodec=ffv1", "acodec=pcm_s16le"},
                   ".mkv",
                   " frames side by side: "},
        speed_case{"retimed_by_the_consumer",
                   {"a.mp4", "-filter", "invert", "-filter", "charcoal"},
                   {"vcodec=ffv1", "acodec=pcm_s16le", "width=160", "height=120", "frame_rate_num=50"},
                   ".mkv",
                   " frames side by side: "}),
    [](const testing::TestParamInfo<speed_case> &info) { return std::string(info.param.name); });

namespace {

struct kept_case {
    const char *name;
    std::vector<std::string> args;
    std::string choice; // the lines -verbose prints
};

void PrintTo(const kept_case &c, std::ostream *os)
{
    *os << c.name;
}

struct render_as_asked : clips, testing::WithParamInterface<kept_case> {};

} // namespace

TEST_P(render_as_asked, says_why)
{
    const kept_case &c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("-verbose");
    program_result ours = run_renderer({args, {}, {}, {}, dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(choice_lines(ours.err), c.choice) << ours.err;
}

INSTANTIATE_TEST_SUITE_P(
    projects, render_as_asked,
    testing::Values(
        kept_case{"frei0r_plugin_listed_by_mlt",
                  {"a.mp4", "out=5", "-filter", "frei0r.baltan", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: MLT marks filter \"frei0r.baltan\" unsafe to render frames side by side\n" +
                      std::string(slices_line)},
        kept_case{"marked_in_metadata",
                  {"a.mp4", "out=5", "-filter", "vidstab", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: MLT marks filter \"vidstab\" unsafe to render frames side by side\n" +
                      std::string(slices_line)},
        // Its grain and scratches come from a random number generator.
        kept_case{
            "not_known_safe",
            {"a.mp4", "out=5", "-filter", "greyscale", "-filter", "oldfilm", "-consumer", "avformat:out.mkv",
             "vcodec=ffv1"},
            "Rendering as asked: filter \"oldfilm\" is not known to give the same frames rendered side by side\n" +
                std::string(slices_line)},
        // They keep earlier frames, and MLT's list of unsafe frei0r
        // plug-ins leaves them out.
        kept_case{"frei0r_plugin_that_keeps_frames",
                  {"a.mp4", "out=5", "-filter", "frei0r.hqdn3d", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: filter \"frei0r.hqdn3d\" is not known to give the same frames rendered side by "
                  "side\n" +
                      std::string(slices_line)},
        kept_case{"frei0r_plugin_that_adds_up_frames",
                  {"a.mp4", "out=5", "-filter", "frei0r.lightgraffiti", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: filter \"frei0r.lightgraffiti\" is not known to give the same frames rendered "
                  "side by side\n" +
                      std::string(slices_line)},
        // MLT's list spells it "tehRoxx0r".
        kept_case{"frei0r_plugin_listed_in_other_letter_case",
                  {"a.mp4", "out=5", "-filter", "frei0r.tehroxx0r", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: MLT marks filter \"frei0r.tehroxx0r\" unsafe to render frames side by side\n" +
                      std::string(slices_line)},
        // It hands the image it keeps to the next frame.
        kept_case{"colour_producer",
                  {"colour:red", "out=5", "-filter", "boxblur", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: clip \"colour\" is not known to give the same frames rendered side by side\n" +
                      std::string(slices_line)},
        kept_case{"unsafe_in_a_later_track",
                  {"a.mp4", "out=5", "-track", "b.mp4", "out=5", "-filter", "frei0r.delay0r", "-transition", "luma",
                   "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: MLT marks filter \"frei0r.delay0r\" unsafe to render frames side by side\n" +
                      std::string(slices_line)},
        kept_case{"real_time_given",
                  {"a.mp4", "out=5", "-filter", "greyscale", "-consumer", "avformat:out.mkv", "real_time=-1"},
                  "Rendering as asked: real_time or threads is set"},
        kept_case{"threads_given",
                  {"a.mp4", "out=5", "-filter", "greyscale", "-consumer", "avformat:out.mp4", "threads=2"},
                  "Rendering as asked: real_time or threads is set"},
        kept_case{"threads_from_a_preset",
                  {"a.mp4", "out=5", "-filter", "greyscale", "-consumer", "avformat:out.mp4", "properties=x264-medium"},
                  "Rendering as asked: real_time or threads is set"},
        kept_case{"no_filter",
                  {"a.mp4", "out=5", "-consumer", "avformat:out.mkv", "vcodec=ffv1"},
                  "Rendering as asked: the project has no filter or transition heavier than decoding and encoding, "
                  "which set the pace\n" +
                      std::string(slices_line)},
        kept_case{"light_filters_only",
                  {"a.mp4", "out=5", "-filter", "brightness", "-filter", "greyscale", "-consumer", "avformat:out.mkv",
                   "vcodec=ffv1"},
                  "Rendering as asked: the project has no filter or transition heavier than decoding and encoding, "
                  "which set the pace\n" +
                      std::string(slices_line)},
        // Blending two tracks is light beside decoding them.
        kept_case{"transitions_only",
                  {"a.mp4", "out=24", "-track", "b.mp4", "out=24", "-transition", "luma", "-transition", "composite",
                   "geometry=0=0/0:100%x100%;24=50%/50%:50%x50%", "-filter", "sepia", "-consumer", "avformat:out.mp4",
                   "vcodec=libx264"},
                  "Rendering as asked: the project has no filter or transition heavier than decoding and encoding, "
                  "which set the pace"},
        kept_case{"ffv1_version_given",
                  {"a.mp4", "out=5", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "level=1"},
                  "Rendering as asked: the project has no filter or transition heavier than decoding and encoding, "
                  "which set the pace"},
        // The codec refuses 24 slices of so small a frame.
        kept_case{"ffv1_frame_too_small",
                  {"a.mp4", "out=5", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "width=32", "height=32"},
                  "Rendering as asked: the project has no filter or transition heavier than decoding and encoding, "
                  "which set the pace"},
        kept_case{"not_a_file",
                  {"a.mp4", "out=5", "-filter", "greyscale", "-consumer", "xml:out.mlt"},
                  "Rendering as asked: the consumer is not avformat"},
        kept_case{"turned_off",
                  {"a.mp4", "out=5", "-filter", "greyscale", "-no-speedup", "-consumer", "avformat:out.mkv"},
                  ""}),
    [](const testing::TestParamInfo<kept_case> &info) { return std::string(info.param.name); });

namespace {

struct speed_choice : clips {};

} // namespace

// MLT's consumer times its frames only when it renders them one after
// another; asked for its timing records, the renderer renders so.
TEST_F(speed_choice, timings_keep_mlt_s_one_render_thread)
{
    program_result timed = run_renderer(
        {{"a.mp4", "out=9", "-filter", "boxblur", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "-timings"},
         {},
         {},
         {},
         dir->path});
    ASSERT_EQ(timed.status, 0) << timed.err;
    for (const char *record : {"T(mlt_consumer_get_frame)=", "T(mlt_frame_get_image)=", "T(producer_get_image)="})
        EXPECT_NE(timed.err.find(record), std::string::npos) << record << "\n" << timed.err;
    if (usable_processors() >= 2) {
        EXPECT_EQ(choice_lines(timed.err).find("Rendering as asked: -timings asks for MLT's timing records"), 0u)
            << timed.err;
    }
}

// Beside frames rendered side by side, FFV1's slices only cost time.
TEST_F(speed_choice, side_by_side_ffv1_keeps_its_one_slice)
{
    program_result ours = run_renderer(
        {{"a.mp4", "out=9", "-filter", "boxblur", "-consumer", "avformat:out.mkv", "vcodec=ffv1", "-verbose"},
         {},
         {},
         {},
         dir->path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    if (usable_processors() >= 2) {
        EXPECT_EQ(choice_lines(ours.err).find("Rendering "), 0u) << ours.err;
        EXPECT_NE(choice_lines(ours.err).find(" frames side by side: "), std::string::npos) << ours.err;
        EXPECT_EQ(choice_lines(ours.err).find("Encoding "), std::string::npos) << ours.err;
    }
}
