// Writes one datafile member out as a file of its own.
#pragma once

#include "datafile.h"

#include <string>

enum class unpack_problem {
    none,
    open_failed,      // the member file; `error` holds errno
    read_failed,      // the datafile
    datafile_ended,   // the datafile shrank since its directory was checked
    write_failed,     // the member file
    close_failed,     // the member file
};

struct unpack_result {
    unpack_problem problem = unpack_problem::none;
    int error = 0;
};

// Creates or truncates `name` in the current directory and fills it with the
// entry's `size` bytes from its `offset` in the datafile.
unpack_result extract_member(int datafile_fd, const datafile_entry &entry, const std::string &name);
