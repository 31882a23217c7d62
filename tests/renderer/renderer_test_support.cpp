// SPDX-License-Identifier: MIT
#include "renderer_test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "other_user.h"

// Starts the renderer, melt, ffmpeg and ffprobe as child processes and hands their results back to
// the tests. Plain runs fill a program_run and go through run_program; the runs that need a signal
// or a terminal fork for themselves and share exec_renderer. Both routes build the renderer's
// environment with renderer_env, so it gets the same defaults however it is started. The media
// helpers use run_tool, which throws on a non-zero status, so they only parse output of a tool
// that succeeded.
const char *const usage_text = "Usage: reelwright_renderer [ -group [ name=value ]* ]\n"
                               "             [ -consumer id[:arg] [ name=value ]* ]\n"
                               "             [ -filter filter[:arg] [ name=value ] * ]\n"
                               "             [ -attach filter[:arg] [ name=value ] * ]\n"
                               "             [ -mix length [ -mixer transition ]* ]\n"
                               "             [ -transition id[:arg] [ name=value ] * ]\n"
                               "             [ -blank frames ]\n"
                               "             [ -track ]\n"
                               "             [ -split relative-frame ]\n"
                               "             [ -join clips ]\n"
                               "             [ -repeat times ]\n"
                               "             [ producer [ name=value ] * ]+\n";

void expect_help_text(const std::string &help)
{
    EXPECT_EQ(help.compare(0, std::strlen(usage_text), usage_text), 0) << help;
    for (const char *form : {"-attach filter",
                             "-attach-cut",
                             "-attach-track",
                             "-attach-clip",
                             "-audio-track | -hide-video",
                             "-video-track | -hide-audio",
                             "-null-track | -hide-track",
                             "-blank frames",
                             "-chain id",
                             "-link id",
                             "-consumer id",
                             "-filter filter",
                             "-group",
                             "-join clips",
                             "-mix length",
                             "-mixer transition",
                             "-remove",
                             "-repeat times",
                             "-split relative-frame",
                             "-swap",
                             "-track ",
                             "-transition id",
                             "-profile name",
                             "-serialise [name]",
                             "-repository directory",
                             "-no-speedup",
                             "-progress",
                             "-silent",
                             "-quiet | -verbose | -debug | -timings",
                             "-query ",
                             "-query filters",
                             "-query profiles",
                             "-query presets",
                             "-query formats",
                             "-help",
                             "-version"})
        EXPECT_NE(help.find("\n  " + std::string(form)), std::string::npos) << form;
    EXPECT_EQ(help.back(), '\n');
}

// MLT and its modules leak at exit; the suppressions name MLT's own functions,
// which LeakSanitizer only sees with full stack unwinding (MLT is built
// without frame pointers). Both settings matter only to sanitizer builds.
static std::string leak_options(const std::string &suppressions)
{
    return "LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0";
}

static std::vector<std::string> sanitizer_env()
{
    const char *inherited = std::getenv("ASAN_OPTIONS");
    std::string asan = inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" : "";
    return {"ASAN_OPTIONS=" + asan + "fast_unwind_on_malloc=0", leak_options(MLT_LSAN_SUPPRESSIONS)};
}

// Later entries replace earlier ones of the same name.
static std::vector<std::string> renderer_env(const std::vector<std::string> &added)
{
    std::vector<std::string> env = sanitizer_env();
    env.push_back("MLT_CONSUMER=null");
    for (const auto &entry : added) {
        // The name keeps its "=", so "MLT_CONSUMER=xml" removes "MLT_CONSUMER=null" but not a
        // longer name that starts alike. Each entry must hold a "=": without one, npos + 1 wraps
        // to 0 and the empty name matches everything.
        std::string name = entry.substr(0, entry.find('=') + 1);
        for (auto it = env.begin(); it != env.end();)
            it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
        env.push_back(entry);
    }
    return env;
}

std::string preload_env(const std::string &shim)
{
    // A sanitized renderer wants the ASan runtime loaded first.
    const std::string asan_runtime = ASAN_RUNTIME;
    return "LD_PRELOAD=" + (asan_runtime.empty() ? shim : asan_runtime + " " + shim);
}

std::vector<std::string> start_delay_env(const std::string &only, int ms)
{
    return {preload_env(START_DELAY_SHIM), "BOINGLE_START_DELAY_ONLY=" + only,
            "BOINGLE_START_DELAY_MS=" + std::to_string(ms)};
}

program_result run_renderer(const renderer_run &run)
{
    program_run program;
    program.program = run.program.empty() ? RENDERER : run.program;
    program.args = run.args;
    program.files = run.files;
    program.links = run.links;
    program.dir = run.dir;
    program.env = renderer_env(run.env);
    program.timeout_seconds = run.timeout_seconds;
    program.closed_fds = run.closed_fds;
    program.launcher = run.launcher;
    program.umask_bits = run.umask_bits;
    program.stdin_bytes = run.stdin_bytes;
    return run_program(program);
}

bool run_renderer_unprivileged(renderer_run &run, const temp_dir &copies)
{
    if (!unprivileged_launcher(run.launcher))
        return false;
    if (run.launcher.empty())
        return true;
    run.program = copy_for_every_user(RENDERER, copies);
    run.env.push_back(leak_options(copy_for_every_user(MLT_LSAN_SUPPRESSIONS, copies)));
    return true;
}

// Runs in the child after fork: the renderer in dir with the renderer's
// environment on top of the test's own.
[[noreturn]] static void exec_renderer(const std::vector<std::string> &args, const std::string &dir,
                                       const std::vector<std::string> &env)
{
    if (chdir(dir.c_str()) != 0)
        _exit(127);
    for (const auto &entry : renderer_env(env)) {
        size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(RENDERER));
    for (const auto &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(RENDERER, argv.data());
    _exit(127);
}

static void sleep_ms(int ms)
{
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

stopped_run stop_renderer(const std::vector<std::string> &args, const std::string &dir, const std::string &output,
                          int signal_number, int again_after_ms, const std::vector<std::string> &env)
{
    temp_dir logs;
    const std::string err_path = logs.path + "/err";
    stopped_run run;
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDWR);
        if (err < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        exec_renderer(args, dir, env);
    }
    // The signal comes a second after the output file is made, when frames
    // are being written, or after two minutes.
    struct stat made;
    int after_made = -1;
    for (int waited = 0; waited < 120000 && after_made < 1000; waited += 20) {
        if (after_made >= 0)
            after_made += 20;
        else if (stat((dir + "/" + output).c_str(), &made) == 0)
            after_made = 0;
        if (waitpid(child, &run.wait_status, WNOHANG) == child) {
            run.ended_early = true;
            break;
        }
        sleep_ms(20);
    }
    if (!run.ended_early) {
        kill(child, signal_number);
        if (again_after_ms > 0) {
            sleep_ms(again_after_ms);
            kill(child, signal_number);
        }
        waitpid(child, &run.wait_status, 0);
    }
    run.err = read_file(err_path);
    return run;
}

// Starts the renderer with a new terminal as its standard streams;
// terminal is the other side.
static pid_t start_on_terminal(const std::vector<std::string> &args, const std::string &dir, int &terminal)
{
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        throw std::runtime_error("forkpty failed");
    if (child == 0)
        exec_renderer(args, dir, {});
    return child;
}

program_result run_renderer_on_terminal(const std::vector<std::string> &args, const std::string &dir)
{
    int terminal = -1;
    const pid_t child = start_on_terminal(args, dir, terminal);
    program_result result;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0)
            result.err.append(buffer, static_cast<size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has closed its side
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

static long long milliseconds_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

typed_run run_renderer_typing(const std::vector<std::string> &args, const std::string &dir,
                              const std::vector<typed_key> &keys)
{
    int terminal = -1;
    const pid_t child = start_on_terminal(args, dir, terminal);
    typed_run run;
    std::size_t next = 0, since = 0; // the next key, and where the output after the last one starts
    long long seen_at = -1;          // when the next key's text was shown
    const long long bound = milliseconds_now() + 120 * 1000;
    for (;;) {
        pollfd output = {terminal, POLLIN, 0};
        if (poll(&output, 1, 20) > 0) {
            char buffer[4096];
            ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break; // EIO once the child has closed its side
            run.result.err.append(buffer, static_cast<size_t>(got));
        }
        const long long now = milliseconds_now();
        if (now > bound) {
            kill(child, SIGKILL);
            run.result.timed_out = true;
            break;
        }
        if (next >= keys.size())
            continue;
        if (seen_at < 0 && run.result.err.find(keys[next].after, since) != std::string::npos)
            seen_at = now;
        if (seen_at >= 0 && now - seen_at >= keys[next].delay_ms) {
            run.shown.push_back(run.result.err);
            if (keys[next].key != 0 && write(terminal, &keys[next].key, 1) != 1)
                throw std::runtime_error("cannot type on the terminal");
            since = run.result.err.size();
            seen_at = -1;
            next++;
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Whether ffprobe finds a stream in the file.
static bool holds_streams(const std::string &path)
{
    program_run probe;
    probe.program = FFPROBE;
    probe.args = {"-v", "error", "-show_entries", "stream=index", "-of", "csv=p=0", path};
    probe.collect_files = false;
    program_result result = run_program(probe);
    return result.status == 0 && !result.out.empty();
}

program_result run_melt(const std::vector<std::string> &args, const std::string &dir,
                        const std::vector<std::string> &env)
{
    program_run program;
    program.program = MELT;
    program.args = args;
    program.dir = dir;
    program.env = {"MLT_CONSUMER=null"};
    program.env.insert(program.env.end(), env.begin(), env.end());
    program.collect_files = false;
    // melt loses MLT's consumer start race now and then and waits for ever;
    // a run that hangs is run again rather than failing the comparison.
    program.timeout_seconds = 60;
    // Under load it also now and then ends with status 0 and a file that holds
    // no stream: that run, too, is melt's fault and is run again.
    std::string output;
    for (const std::string &arg : args)
        if (arg.compare(0, 9, "avformat:") == 0)
            output = arg.substr(9);
    if (!output.empty() && output[0] != '/')
        output = dir + "/" + output;
    program_result result = run_program(program);
    for (int attempt = 1;
         attempt < 3 && (result.timed_out || (result.status == 0 && !output.empty() && !holds_streams(output)));
         ++attempt)
        result = run_program(program);
    return result;
}

static program_result run_tool(const std::string &tool, const std::vector<std::string> &args)
{
    program_run program;
    program.program = tool;
    program.args = args;
    program.collect_files = false;
    program_result result = run_program(program);
    if (result.status != 0)
        throw std::runtime_error(tool + " failed: " + result.err);
    return result;
}

int count_video_frames(const std::string &path)
{
    program_result probe = run_tool(FFPROBE, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                              "stream=nb_read_frames", "-of", "csv=p=0", path});
    // ffprobe prints the bare number, so "10\n" parses as 10; with no video stream there is
    // nothing to parse and stoi throws.
    return std::stoi(probe.out);
}

static std::string md5s_of(const std::string &path, const std::string &streams)
{
    program_result md5 = run_tool(FFMPEG, {"-v", "error", "-i", path, "-map", streams, "-f", "framemd5", "-"});
    std::istringstream lines(md5.out);
    std::string line, frames;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '#')
            frames += line + "\n";
    return frames;
}

std::string video_frame_md5s(const std::string &path)
{
    return md5s_of(path, "0:v");
}

std::string frame_md5s(const std::string &path)
{
    return md5s_of(path, "0");
}

std::string probe_media(const std::string &path)
{
    program_result probe = run_tool(
        FFPROBE, {"-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_type,width,height,r_frame_rate,field_order,nb_read_frames,sample_rate,channels:"
                  "format=duration",
                  "-of", "compact=p=0", path});
    return probe.out;
}

// The inputs land directly before the output path, so they may end with encoding options for it;
// -y overwrites an existing clip without asking.
void make_clip(const std::string &dir, const std::string &name, const std::vector<std::string> &inputs)
{
    std::vector<std::string> args = {"-v", "error", "-y"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.push_back(dir + "/" + name);
    run_tool(FFMPEG, args);
}

void make_test_clip(const std::string &dir, const std::string &name, const std::string &pattern,
                    const std::string &seconds, bool tone)
{
    std::vector<std::string> inputs = {"-f", "lavfi", "-i", pattern};
    if (tone)
        inputs.insert(inputs.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"});
    inputs.insert(inputs.end(), {"-t", seconds, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (tone)
        inputs.insert(inputs.end(), {"-c:a", "aac"});
    make_clip(dir, name, inputs);
}
