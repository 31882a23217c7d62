// SPDX-License-Identifier: MIT
// Reads a datafile's header and directory from an open descriptor, checking
// each against the file's real length before anything is allocated or used.
#pragma once

#include "datafile.h"

#include <cstdint>
#include <vector>

struct datafile_directory {
    std::uint64_t file_length = 0;
    int32_t count = 0;
    std::vector<datafile_entry> entries;   // `count` of them when count > 0
};

enum class directory_problem {
    none,
    read_failed,          // `error` holds errno
    short_header,         // the file is shorter than its 4-byte header
    directory_past_end,   // 20 × count entries do not fit in the file
    directory_too_large,  // ... nor below the 32-bit offsets' reach
    out_of_memory,
};

struct directory_result {
    directory_problem problem = directory_problem::none;
    int error = 0;
};

// Finds the file's length and decodes `count` from the first four bytes.
directory_result read_datafile_header(int fd, datafile_directory &directory);

// Reads the `count` entries after the header (none when count <= 0).
directory_result read_datafile_entries(int fd, datafile_directory &directory);

// The index of the first entry whose data runs past the end of the file, or -1.
long find_entry_past_end(const datafile_directory &directory);
