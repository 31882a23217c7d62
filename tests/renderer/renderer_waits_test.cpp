// SPDX-License-Identifier: MIT
// Renders that could wait for ever: consumers whose read-ahead thread gets its
// first frame before the consumer reads the speed, renders that MLT stops
// making progress on, consumers that never come back from their stop, and the
// signals users send: twice, together, ignored, after the last frame, and a
// reader of the messages that goes away; and the phases before and after a
// render that MLT may never come back from (a FIFO, a server that never
// answers).

#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "renderer_test_support.h"

namespace {

struct read_ahead_case {
    const char *name;
    std::vector<std::string> consumer;
    bool writes_file;
};

void PrintTo(const read_ahead_case &c, std::ostream *os)
{
    *os << c.name;
}

struct renderer_read_ahead : testing::TestWithParam<read_ahead_case> {};

// The frames of a colour clip that ends at out=99.
const int clip_frames = 100;

std::vector<std::string> colour_clip(std::vector<std::string> consumer)
{
    std::vector<std::string> args = {"colour:red", "out=99", "-consumer"};
    args.insert(args.end(), consumer.begin(), consumer.end());
    return args;
}

std::vector<std::string> fault_env(const std::string &at, const std::string &signal, const std::string &stall)
{
    return {preload_env(RENDER_FAULT_SHIM), "BOINGLE_FAULT_AT=" + at, "BOINGLE_FAULT_SIGNAL=" + signal,
            "BOINGLE_FAULT_STALL=" + stall};
}

const std::vector<std::string> ffv1_mkv = {"avformat:out.mkv", "vcodec=ffv1", "an=1"};

} // namespace

TEST_P(renderer_read_ahead, a_project_shorter_than_the_buffer_renders_whole)
{
    const read_ahead_case &c = GetParam();
    temp_dir dir;
    std::vector<std::string> args = {"colour:red", "out=9", "-consumer"};
    args.insert(args.end(), c.consumer.begin(), c.consumer.end());
    renderer_run run{args, {}, {}, {preload_env(READ_AHEAD_SHIM)}, dir.path};
    run.env.insert(run.env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    program_result result = run_renderer(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "\n");
    if (c.writes_file) {
        EXPECT_EQ(count_video_frames(dir.path + "/out.mkv"), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    consumers, renderer_read_ahead,
    testing::Values(read_ahead_case{"null", {"null"}, false},
                    read_ahead_case{"null_asking_more_than_the_project", {"null", "prefill=30"}, false},
                    read_ahead_case{"avformat_asking_a_full_buffer",
                                    {"avformat:out.mkv", "vcodec=ffv1", "an=1", "prefill=0"},
                                    true},
                    read_ahead_case{"multi", {"multi", "0=avformat:out.mkv", "0.vcodec=ffv1", "0.an=1"}, true},
                    // The multi consumer hands no "prefill" of its own to those it makes.
                    read_ahead_case{"multi_with_an_inner_null",
                                    {"multi", "0=avformat:out.mkv", "0.vcodec=ffv1", "0.an=1", "1=null"},
                                    true},
                    read_ahead_case{"multi_inner_asking_more",
                                    {"multi", "0=avformat:out.mkv", "0.vcodec=ffv1", "0.an=1", "0.prefill=40"},
                                    true},
                    read_ahead_case{"sdl", {"sdl"}, false}),
    [](const testing::TestParamInfo<read_ahead_case> &info) { return std::string(info.param.name); });

TEST(renderer_stall, a_render_without_progress_ends_with_its_output_closed)
{
    // MLT is stuck in its 30th frame until the renderer stops the consumer.
    temp_dir dir;
    std::vector<std::string> args = colour_clip(ffv1_mkv);
    args.insert(args.begin(), {"-stall-limit", "2"});
    program_result result = run_renderer({args, {}, {}, fault_env("frame:30", "", "stop"), dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "\nMLT stopped making progress: consumer \"avformat\" did nothing for 2 s at frame 29 of 100\n");
    EXPECT_GE(count_video_frames(dir.path + "/out.mkv"), 29);
}

TEST(renderer_stall, a_consumer_that_never_stops_is_left_after_the_limit)
{
    temp_dir dir;
    std::vector<std::string> args = colour_clip(ffv1_mkv);
    args.insert(args.end(), {"-stall-limit", "2"});
    program_result result = run_renderer({args, {}, {}, fault_env("frame:30", "", "long"), dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "\nMLT stopped making progress: consumer \"avformat\" did nothing for 2 s at frame 29 of 100\n"
              "Consumer \"avformat\" did not stop within 2 s; its output may be incomplete\n");
}

TEST(renderer_stall, a_multi_consumer_with_an_output_it_cannot_open_ends)
{
    // Its inner consumer that cannot open its file never takes a frame, and
    // the multi consumer waits to hand it one, also while it is stopped.
    temp_dir dir;
    program_result result =
        run_renderer({colour_clip({"multi", "0=avformat:g.mkv", "0.vcodec=ffv1", "1=avformat:/nonexistent/x.mkv",
                                   "1.vcodec=ffv1", "-stall-limit", "2"}),
                      {},
                      {},
                      {},
                      dir.path});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1) << result.err;
}

TEST(renderer_stall, the_limit_is_whole_seconds)
{
    for (const char *limit : {"0", "-1", "1.5", "x", "86401", " 5", "5s"}) {
        program_result result = run_renderer({{"colour:red", "out=9", "-stall-limit", limit}});
        EXPECT_EQ(result.status, 1) << limit;
        EXPECT_EQ(result.err, std::string("-stall-limit needs whole seconds from 1 to 86400, not \"") + limit + "\"\n");
    }
    program_result last = run_renderer({{"colour:red", "out=9", "-stall-limit"}});
    EXPECT_EQ(last.err, "-stall-limit needs whole seconds from 1 to 86400, not \"\"\n");
    // Neither the option nor its operand is a clip or a line of a project.
    temp_dir dir;
    program_result saved =
        run_renderer({{"colour:red", "-stall-limit", "5", "out=9", "-serialise", "p.inigo"}, {}, {}, {}, dir.path});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(read_file(dir.path + "/p.inigo"), "colour:red\nout=9\n");
}

// A FIFO that nothing opens at the other end: MLT's opens of it wait.
struct blocked_phase_case {
    const char *name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const blocked_phase_case &c, std::ostream *os)
{
    *os << c.name;
}

struct renderer_phases : testing::TestWithParam<blocked_phase_case> {};

TEST_P(renderer_phases, end_at_the_stall_limit_and_at_the_first_signal)
{
    const blocked_phase_case &c = GetParam();
    temp_dir dir;
    ASSERT_EQ(mkfifo((dir.path + "/fifo.mkv").c_str(), 0644), 0);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-stall-limit", "2"});
    program_result limited = run_renderer({args, {}, {}, {}, dir.path});
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.err, c.err);
    renderer_run signalled{c.args, {}, {}, {}, dir.path};
    signalled.launcher = {TIMEOUT, "--preserve-status", "1"};
    program_result stopped = run_renderer(signalled);
    EXPECT_EQ(stopped.status, 128 + SIGTERM) << stopped.err;
}

INSTANTIATE_TEST_SUITE_P(
    fifos, renderer_phases,
    testing::Values(blocked_phase_case{"clip",
                                       {"fifo.mkv", "-consumer", "xml:out.xml"},
                                       "MLT stopped making progress: making the project took more than 2 s\n"}),
    [](const testing::TestParamInfo<blocked_phase_case> &info) { return std::string(info.param.name); });

TEST(renderer_phases, an_output_into_a_fifo_that_nothing_reads_is_refused_at_once)
{
    temp_dir dir;
    ASSERT_EQ(mkfifo((dir.path + "/fifo.mkv").c_str(), 0644), 0);
    for (const char *consumer : {"xml:fifo.mkv", "avformat:fifo.mkv"}) {
        program_result result =
            run_renderer({{"colour:red", "out=3", "-consumer", consumer, "vcodec=ffv1"}, {}, {}, {}, dir.path});
        EXPECT_EQ(result.status, 1) << consumer;
        const std::string service = std::string(consumer).substr(0, std::string(consumer).find(':'));
        const std::string refusal =
            "Consumer \"" + service + "\" cannot write fifo.mkv: it is a FIFO that nothing reads\n";
        ASSERT_GE(result.err.size(), refusal.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - refusal.size()), refusal) << result.err;
    }
}

TEST(renderer_phases, a_clip_from_a_server_that_never_answers_ends_at_the_stall_limit)
{
    // The kernel takes the connection; nothing ever reads the request.
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 4), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const std::string clip = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/clip.mp4";
    program_result result = run_renderer({{clip, "-stall-limit", "2", "-consumer", "xml:out.xml"}});
    close(server);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "MLT stopped making progress: making the project took more than 2 s\n");
}

TEST(renderer_phases, a_save_into_a_fifo_that_nothing_reads_is_refused)
{
    temp_dir dir;
    ASSERT_EQ(mkfifo((dir.path + "/ser.inigo").c_str(), 0644), 0);
    program_result result = run_renderer({{"colour:red", "-serialise", "ser.inigo"}, {}, {}, {}, dir.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open project file ser.inigo: it is a FIFO that nothing reads\n");
}

TEST(renderer_signals, a_second_signal_ends_a_stop_that_does_not_come_back)
{
    // ffmpeg never finishes the file; the first signal's clean stop waits on it.
    temp_dir dir;
    stopped_run run =
        stop_renderer(colour_clip(ffv1_mkv), dir.path, "out.mkv", SIGTERM, 1500, fault_env("trailer", "", "long"));
    ASSERT_FALSE(run.ended_early) << run.err;
    ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status) << run.err;
    EXPECT_EQ(WTERMSIG(run.wait_status), SIGTERM);
}

TEST(renderer_signals, timeout_stops_a_render_cleanly)
{
    // timeout(1) sends its signal to the renderer and then to their whole
    // process group: the two arrive together and count as one.
    temp_dir dir;
    renderer_run run{
        colour_clip({"avformat:out.mp4", "vcodec=libx264", "preset=ultrafast", "an=1"}), {}, {}, {}, dir.path};
    // A colour renders at thousands of frames a second here, and its length
    // bounds its out point: the clip outlasts the timeout on any machine.
    run.args[1] = "out=299999";
    run.args.insert(run.args.begin() + 1, "length=300000");
    run.launcher = {TIMEOUT, "--preserve-status", "10"};
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 143) << result.err;
    const std::string prefix = "\nInterrupted at frame ";
    const size_t at = result.err.rfind(prefix);
    ASSERT_NE(at, std::string::npos) << result.err;
    long long frame = 0;
    ASSERT_EQ(std::sscanf(result.err.c_str() + at + prefix.size(), "%lld of 300000\n", &frame), 1) << result.err;
    EXPECT_GT(frame, 0);
    // Only a finished MP4, its index written, tells its frames.
    EXPECT_EQ(count_video_frames(dir.path + "/out.mp4"), frame);
}

TEST(renderer_signals, a_signal_ignored_at_start_stays_ignored)
{
    temp_dir dir;
    renderer_run run{colour_clip(ffv1_mkv), {}, {}, fault_env("frame:20", std::to_string(SIGHUP), ""), dir.path};
    run.launcher = {NOHUP};
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "\n");
    EXPECT_EQ(count_video_frames(dir.path + "/out.mkv"), clip_frames);
}

TEST(renderer_signals, a_signal_after_the_last_frame_ends_well)
{
    // It comes while ffmpeg finishes the file.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        temp_dir dir;
        program_result result = run_renderer(
            {colour_clip(ffv1_mkv), {}, {}, fault_env("trailer", std::to_string(signal_number), ""), dir.path});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "\n");
        EXPECT_EQ(count_video_frames(dir.path + "/out.mkv"), clip_frames);
    }
}

TEST(renderer_signals, a_render_goes_on_when_its_messages_have_no_reader)
{
    // head(1) goes after the first line; MLT waits at its 20th frame until it has.
    temp_dir dir;
    std::vector<std::string> consumer = ffv1_mkv;
    consumer.push_back("stats_on=1");
    renderer_run run{colour_clip(consumer), {}, {}, fault_env("frame:20", "", "stderr"), dir.path};
    run.launcher = {BASH, "-c", "\"$0\" \"$@\" 2>&1 | head -1; exit \"${PIPESTATUS[0]}\""};
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.rfind("Current Position: ", 0), 0u) << result.out;
    EXPECT_EQ(count_video_frames(dir.path + "/out.mkv"), clip_frames);
}
