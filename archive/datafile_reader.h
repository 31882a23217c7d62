// SPDX-License-Identifier: MIT
// Reads a datafile's header and directory from an open descriptor, checking
// each against the file's real length before anything is used. The directory
// is read a window at a time, so memory stays the same for any count.
#pragma once

#include <cstdint>
#include <vector>

#include "datafile.h"

struct datafile_directory {
    std::uint64_t file_length = 0;
    int32_t count = 0;
};

enum class directory_problem {
    none,
    read_failed,         // `error` holds errno
    short_header,        // the file is shorter than its 4-byte header
    directory_past_end,  // 20 × count entries do not fit in the file
    directory_too_large, // ... nor below the 32-bit offsets' reach
};

struct directory_result {
    directory_problem problem = directory_problem::none;
    int error = 0;
};

// Finds the file's length and decodes `count` from the first four bytes.
directory_result read_datafile_header(int fd, datafile_directory &directory);

// Whether the `count` entries after the header fit in the file (always so
// when count <= 0).
directory_result check_datafile_directory(const datafile_directory &directory);

// Walks the entries of a checked directory in order, one window of them in
// memory at a time.
struct directory_walk {
    int fd = -1;
    std::uint64_t count = 0;
    std::uint64_t next = 0; // index of the entry next_entry() gives
    std::vector<datafile_entry> window;
    std::size_t in_window = 0;
};

directory_walk start_directory_walk(int fd, const datafile_directory &directory);

// False at the end of the directory, or with `read` telling what failed.
bool next_entry(directory_walk &walk, datafile_entry &entry, directory_result &read);

// True when the entry's data runs past the end of a file of `file_length` bytes.
bool entry_past_end(const datafile_entry &entry, std::uint64_t file_length);
