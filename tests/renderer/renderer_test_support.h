// SPDX-License-Identifier: MIT
// Runs the built renderer, MLT's own command-line tool and ffmpeg's probes
// for the end-to-end tests.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "run_program.h"

extern const char *const usage_text;

// The help text: the usage text, then a line for each form the program reads.
void expect_help_text(const std::string &help);

struct renderer_run {
    std::vector<std::string> args{};
    std::map<std::string, std::string> files{};
    std::map<std::string, std::string> links{};
    std::vector<std::string> env{}; // added after the defaults, so these win
    std::string dir{};              // run here instead of a fresh directory
    // Sanitizer builds take seconds per run, mostly in the leak check at
    // exit; a hung run is stopped well before its test's own timeout.
    int timeout_seconds = 180;
    std::vector<int> closed_fds{};       // see program_run
    std::vector<std::string> launcher{}; // see program_run
    mode_t umask_bits = 022;
    std::string program{}; // instead of the built renderer (a copy of it, say)
    std::string stdin_bytes{};
};

// MLT's default consumer is "null" unless the run names another in env.
program_result run_renderer(const renderer_run &run);
// Makes the run an unprivileged user's when the test runs as root (see
// other_user.h), with the renderer and its leak suppressions copied into
// `copies` for that user. False when it cannot be done here.
bool run_renderer_unprivileged(renderer_run &run, const temp_dir &copies);
program_result run_melt(const std::vector<std::string> &args, const std::string &dir,
                        const std::vector<std::string> &env);

// LD_PRELOAD for one of the tests' shims.
std::string preload_env(const std::string &shim);

// The environment that makes the main thread sleep ms after each thread it
// makes, or, with only, after each that runs code of a library whose name
// holds that text.
std::vector<std::string> start_delay_env(const std::string &only = "", int ms = 200);

// The number of video frames that ffprobe counts in a file.
int count_video_frames(const std::string &path);
// ffmpeg's framemd5 lines for the file's video, or all its streams, without
// the header comments.
std::string video_frame_md5s(const std::string &path);
std::string frame_md5s(const std::string &path);

// A render that a signal stopped while it was writing its output file; with
// again_after_ms, the same signal comes again that long after; env is added
// to the renderer's environment.
struct stopped_run {
    int wait_status = 0;
    bool ended_early = false; // the renderer ended before the signal was sent
    std::string err;
};
stopped_run stop_renderer(const std::vector<std::string> &args, const std::string &dir, const std::string &output,
                          int signal_number, int again_after_ms = 0, const std::vector<std::string> &env = {});

// Runs the renderer with a pseudo-terminal as its standard streams; err holds
// all that the terminal showed.
program_result run_renderer_on_terminal(const std::vector<std::string> &args, const std::string &dir);

// A key typed on the terminal of run_renderer_typing: once the terminal has
// shown `after` since the last key, and delay_ms later. A key of 0 types
// nothing and only notes what the terminal has shown.
struct typed_key {
    std::string after;
    int delay_ms;
    char key;
};

// Runs the renderer with a pseudo-terminal as its standard streams and its
// controlling terminal, typing the keys; shown holds what the terminal had
// shown when each key was due. A run that takes more than two minutes is
// killed.
struct typed_run {
    program_result result;
    std::vector<std::string> shown;
};
typed_run run_renderer_typing(const std::vector<std::string> &args, const std::string &dir,
                              const std::vector<typed_key> &keys);

// ffprobe's summary of every stream and the duration, frames counted by decoding.
std::string probe_media(const std::string &path);

// Runs ffmpeg with the inputs and options given, writing dir/name.
void make_clip(const std::string &dir, const std::string &name, const std::vector<std::string> &inputs);

// Writes dir/name: an H.264 clip of one of ffmpeg's test patterns (such as
// "testsrc=size=320x240:rate=25"), seconds long, with a 440 Hz AAC tone
// when asked.
void make_test_clip(const std::string &dir, const std::string &name, const std::string &pattern,
                    const std::string &seconds, bool tone);
