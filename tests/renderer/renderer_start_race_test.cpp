// SPDX-License-Identifier: MIT
// Consumers whose own thread gets ahead of the start that makes it, and
// consumers that do not end by themselves at the project's end.

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "renderer_test_support.h"

namespace {

struct consumer_start {
    const char *name;
    std::vector<std::string> consumer;
    const char *output;
};

// A render that ends well prints nothing but the line feed that ends its
// wait, which one over at once leaves out.
bool only_line_feeds(const std::string &err)
{
    return err.find_first_not_of('\n') == std::string::npos && err.size() <= 2;
}

void PrintTo(const consumer_start &c, std::ostream *os)
{
    *os << c.name;
}

struct renderer_slow_start : testing::TestWithParam<consumer_start> {};

} // namespace

TEST_P(renderer_slow_start, every_consumer_renders_the_whole_project)
{
    const consumer_start &c = GetParam();
    temp_dir dir;
    std::vector<std::string> args = {"colour:red", "out=9"};
    args.insert(args.end(), c.consumer.begin(), c.consumer.end());
    write_file(dir.path + "/multi.properties", "0=avformat\n0.target=clip.mkv\n0.vcodec=ffv1\n0.an=1\n");
    renderer_run run{args, {}, {}, start_delay_env(), dir.path};
    run.env.insert(run.env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(only_line_feeds(result.err)) << result.err;
    if (std::string(c.output) == "clip.mkv") {
        EXPECT_EQ(count_video_frames(dir.path + "/clip.mkv"), 10);
    } else if (*c.output != '\0') {
        EXPECT_NE(read_file(dir.path + "/" + c.output).find("<mlt"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    consumers, renderer_slow_start,
    testing::Values(consumer_start{"avformat", {"-consumer", "avformat:clip.mkv", "vcodec=ffv1", "an=1"}, "clip.mkv"},
                    consumer_start{"avformat_without_real_time",
                                   {"-consumer", "avformat:clip.mkv", "vcodec=ffv1", "an=1", "real_time=0"},
                                   "clip.mkv"},
                    // Its inner consumers have the avformat consumer's start.
                    consumer_start{"multi", {"-consumer", "multi:multi.properties"}, "clip.mkv"},
                    consumer_start{"null", {"-consumer", "null"}, ""},
                    consumer_start{"xml", {"-consumer", "xml:out.xml"}, "out.xml"},
                    // The sdl consumers idle on the last frame whatever they are asked.
                    consumer_start{"sdl", {"-consumer", "sdl"}, ""},
                    consumer_start{"sdl_audio", {"-consumer", "sdl_audio"}, ""},
                    consumer_start{"sdl_preview", {"-consumer", "sdl_preview"}, ""}),
    [](const testing::TestParamInfo<consumer_start> &info) { return std::string(info.param.name); });

TEST(renderer_slow_start, a_consumer_that_stops_early_starts_once_more)
{
    // The threads a start holds get ahead of it all the same when it takes
    // longer than the hold: the first time only, then every time.
    for (const char *count : {"1", ""}) {
        temp_dir dir;
        renderer_run run{{"colour:red", "out=9", "-consumer", "avformat:clip.mkv", "vcodec=ffv1", "an=1"},
                         {},
                         {},
                         start_delay_env("libmltavformat", 3000),
                         dir.path};
        run.env.push_back(std::string("BOINGLE_START_DELAY_COUNT=") + count);
        program_result result = run_renderer(run);
        if (*count != '\0') {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(only_line_feeds(result.err)) << result.err;
            EXPECT_EQ(count_video_frames(dir.path + "/clip.mkv"), 10);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "Consumer \"avformat\" stopped by itself at frame 0 of 10\n");
        }
    }
}
