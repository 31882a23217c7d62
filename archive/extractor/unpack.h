// SPDX-License-Identifier: MIT
// Writes one datafile member out as a file of its own, strictly beneath the
// target directory whatever links stand on the way.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "datafile.h"
#include "file_io.h"
#include "temp_file.h"

// What the extractor knows of the datafile it reads, and the window of it
// that small members are copied from: they lie back to back, so one read
// serves many.
struct unpack_source {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool may_have_holes = false;
    std::vector<unsigned char> window;
    std::uint64_t window_at = 0;
    // A window need not reach past here (0: no bound): the end of the
    // members a thread has taken, where another thread's begin.
    std::uint64_t window_until = 0;
};

enum class unpack_problem {
    none,
    empty_name,     // no file can be made for it
    escapes,        // the name leads outside the target directory
    through_link,   // ... by a symbolic link that stands on its path
    open_failed,    // the member file or its directory; `error` holds errno
    no_directory,   // a directory on its path does not exist (ENOENT)
    is_datafile,    // the name leads to the datafile itself
    read_failed,    // the datafile; `error` holds errno
    datafile_ended, // the datafile ended inside the member
    write_failed,   // the member file; `error` holds errno
    interrupted,    // a stop signal arrived
    close_failed,   // the member file; `error` holds errno
};

struct unpack_result {
    unpack_problem problem = unpack_problem::none;
    int error = 0;
};

// Writes the entry's `size` bytes from its `offset` in the datafile to a new
// file in the directory that `name` leads to beneath `target_fd` (a directory
// descriptor, or AT_FDCWD), then gives it the name: an existing file, link or
// FIFO there is replaced, never written through. An empty name, one that
// would land outside, one that leads to the datafile and a directory of that
// name are refused; on any failure the name keeps what it had. With
// `make_directories`, the directories missing on its path are made (0755
// less the umask) under the same rules.
unpack_result extract_member(unpack_source &datafile, int target_fd, const datafile_entry &entry,
                             const std::string &name, bool make_directories);

// The steps of extract_member(), for a caller that takes them for many
// members at once.
//
// Opens the directory that `name` leads to beneath `target_fd` into `parent`
// and sets `dir_fd` to it (to `target_fd` for a name without one), and finds
// the name's last part, `leaf`. Refuses the names extract_member() refuses
// before anything is written.
unpack_result open_member_directory(int target_fd, const std::string &name, bool make_directories, owned_fd &parent,
                                    int &dir_fd, std::string &leaf);

// Writes the entry's bytes into `member`, a new file under no name in
// `dir_fd`; on a failure nothing is left of it.
unpack_result write_member(unpack_source &datafile, int dir_fd, const datafile_entry &entry, temp_file &member);

// Gives the complete `member` its name `leaf` in `dir_fd` and closes it,
// replacing what stands there unless that may not be replaced; after a stop
// signal it is given none, and fails as interrupted.
unpack_result publish_member(temp_file &member, int dir_fd, const std::string &leaf, const unpack_source &datafile);
