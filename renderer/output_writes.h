// SPDX-License-Identifier: MIT
// Write failures of the files a consumer writes. MLT's avformat consumer
// ignores whether ffmpeg could write its output, and ffmpeg logs nothing
// when a write fails: a full disk or /dev/full leave a short or empty file
// behind a run that looks complete. This program's own write() therefore
// notes the first failure while a watch is on (see output_writes.cpp).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// A write that failed: the file's identity, the system's error, and the
// file's name as the system shows it.
struct write_failure {
    dev_t device;
    ino_t inode;
    int error;
    std::string path;
    int fd;
};

// Notes failures from now on, forgetting any earlier one.
void watch_output_writes();

// Stops noting them; the first one noted is kept.
void end_output_write_watch();

// The first failure while the watch was on.
std::optional<write_failure> first_write_failure();
