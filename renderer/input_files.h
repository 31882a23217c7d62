// SPDX-License-Identifier: MIT
// The files the project reads, known by what MLT, its modules and ffmpeg
// really open rather than by how the project spells them: "file:in.mp4",
// "tee:in.mp4", "img%03d.png", a filter's resource, a luma wipe, a profile
// or a link all reach some open(). The program's own open(), openat(),
// fopen() and creat() (exported, as pthread_create is) note every regular
// file opened for reading, and once outputs are guarded they refuse to open
// one of those files for writing, before a byte of it is lost.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "project_files.h"

// Notes the files opened for reading from now on.
void note_opened_inputs();

// From now on an open for writing of a file noted as read fails, with
// EPERM, and the first such open is kept; a file this process opened for
// writing first and reads back (ffmpeg moving an MP4's index to its front)
// is its output, not an input.
void guard_inputs_from_writes();

// Counts the file as read, as if it had been opened for reading.
void note_input(const file_identity &file);

// Every regular file opened for reading so far.
std::vector<file_identity> opened_inputs();

// The files made by opens for writing since outputs were guarded, by the
// names they were made by, that are still those files.
std::vector<std::string> files_made();

// An open for writing of a FIFO that nothing reads fails at once with
// ENXIO instead of waiting for a reader; the first such name.
std::optional<std::string> first_fifo_without_reader();

// The first open for writing that was refused: the name it was given.
std::optional<std::string> first_refused_output();
