// SPDX-License-Identifier: MIT
// Runs the built renderer, MLT's own command-line tool and ffmpeg's probes
// for the end-to-end tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "run_program.h"

extern const char *const usage_text;

struct renderer_run {
    std::vector<std::string> args{};
    std::map<std::string, std::string> files{};
    std::map<std::string, std::string> links{};
    std::vector<std::string> env{};   // added after the defaults, so these win
    std::string dir{};                // run here instead of a fresh directory
    // Sanitizer builds take seconds per run, mostly in the leak check at exit.
    int timeout_seconds = 600;
};

// MLT's default consumer is "null" unless the run names another in env.
program_result run_renderer(const renderer_run &run);
program_result run_melt(const std::vector<std::string> &args, const std::string &dir,
                        const std::vector<std::string> &env);

// The number of video frames that ffprobe counts in a file.
int count_video_frames(const std::string &path);
// ffmpeg's framemd5 lines for the file's video, without the header comments.
std::string video_frame_md5s(const std::string &path);
