// SPDX-License-Identifier: MIT
// The builder's two passes: checking each member and laying out its entry,
// then copying each member's contents into the datafile.
#pragma once

#include "datafile.h"
#include "file_io.h"

#include <cstdint>
#include <sys/types.h>

// The index of the first argument whose first two characters are "-o", or 0
// when there is none. Nothing after those two characters is looked at.
int find_output_option(int argc, char **argv);

enum class member_problem {
    none,
    not_accessible,   // `error` holds stat's errno
    name_too_long,
    not_regular,
    too_large,        // the member would end past datafile_max_length
};

struct member_check {
    member_problem problem = member_problem::none;
    int error = 0;
    dev_t device = 0;   // which file the member is, when it passed
    ino_t inode = 0;
};

// First pass for one member: fills `entry` with its name, the running
// `position` as offset and its size, then advances `position`. Touches
// nothing on disk.
member_check check_member(const char *path, std::uint64_t &position, datafile_entry &entry);

enum class pack_problem {
    none,
    open_failed,    // `error` holds errno
    not_regular,    // replaced by something else since the first pass
    copy_failed,    // `copy` tells how: reading the member, writing the datafile, or the member shrank
    close_failed,   // `error` holds errno
};

struct pack_result {
    pack_problem problem = pack_problem::none;
    int error = 0;
    io_result copy;
};

// Second pass for one member: appends exactly `size` bytes of it at the
// datafile's current position.
pack_result pack_member(const char *path, std::uint32_t size, int datafile_fd);
