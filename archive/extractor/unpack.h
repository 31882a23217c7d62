// SPDX-License-Identifier: MIT
// Writes one datafile member out as a file of its own.
#pragma once

#include "datafile.h"
#include "file_io.h"

#include <string>

enum class unpack_problem {
    none,
    empty_name,     // no file can be made for it
    escapes,        // the name leads outside the current directory
    open_failed,    // the member file; `error` holds errno
    is_datafile,    // the name leads to the datafile itself
    seek_failed,    // the datafile; `error` holds errno
    copy_failed,    // `copy` tells how: reading the datafile, writing the member, or the datafile shrank
    close_failed,   // the member file; `error` holds errno
};

struct unpack_result {
    unpack_problem problem = unpack_problem::none;
    int error = 0;
    io_result copy;
};

// Creates or truncates `name` in the current directory and fills it with the
// entry's `size` bytes from its `offset` in the datafile. An empty name, one
// that would land outside the current directory and one that leads to the
// datafile itself are refused before anything is created.
unpack_result extract_member(int datafile_fd, const datafile_entry &entry, const std::string &name);
