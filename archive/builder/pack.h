// SPDX-License-Identifier: MIT
// The builder's two passes: checking each member and laying out its entry,
// then copying each member's contents into the datafile.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

#include "datafile.h"

enum class member_problem {
    none,
    not_accessible, // `error` holds stat's errno
    name_too_long,
    not_regular,
    name_escapes, // absolute, or with a ".." part: the extractor refuses it
    not_readable, // `error` holds open's errno
    too_large,    // the member would end past datafile_max_length
};

struct member_check {
    member_problem problem = member_problem::none;
    int error = 0;
    dev_t device = 0; // which file the member is, when it passed
    ino_t inode = 0;
    bool may_have_holes = false;
};

// First pass for one member, `path` taken relative to the directory `dir_fd`
// (or AT_FDCWD): fills `entry` with its name, the running `position` as
// offset and its size, then advances `position`. Opens the member to see that
// it can be read, and writes nothing.
member_check check_member(int dir_fd, const char *path, std::uint64_t &position, datafile_entry &entry);

enum class pack_problem {
    none,
    open_failed,  // `error` holds errno
    read_failed,  // the member; `error` holds errno
    write_failed, // the datafile; `error` holds errno
    shrank,       // the member ended after `done` bytes
    grew,         // the member holds more than its first-pass size
    interrupted,  // a stop signal arrived
    close_failed, // the member; `error` holds errno
};

struct pack_result {
    pack_problem problem = pack_problem::none;
    int error = 0;
    std::uint64_t done = 0;
};

// The datafile being written: small members gather in `pending` and reach
// the file in few large writes, which on 2000 small members saves a system
// call each.
struct datafile_output {
    int fd = -1;
    std::vector<unsigned char> pending;
};

// Appends bytes after everything packed so far.
pack_result append_bytes(datafile_output &datafile, const std::vector<unsigned char> &bytes);

// Second pass for one member: appends exactly `size` bytes of it.
pack_result pack_member(int dir_fd, const char *path, std::uint32_t size, bool may_have_holes,
                        datafile_output &datafile);

// Writes out what is pending.
pack_result flush_datafile(datafile_output &datafile);
