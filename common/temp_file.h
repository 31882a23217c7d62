// SPDX-License-Identifier: MIT
// A new file is written under no name of its own (O_TMPFILE) where the file
// system allows it, else under a fresh hidden name, and only then linked or
// renamed onto its real name. Whatever ends the run before that leaves the
// real name as it was and no trace of the new file.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

struct temp_file {
    int dir_fd = -1; // the directory it will be named in; not owned
    int fd = -1;
    std::string name; // its own name in dir_fd, while it has one
    temp_file() = default;
    ~temp_file(); // discard_temp_file()
    temp_file(const temp_file &) = delete;
    temp_file &operator=(const temp_file &) = delete;
};

// 0, or the errno of the failure. The file gets permission bits `mode` less
// the umask.
int create_temp_file(int dir_fd, temp_file &file, mode_t mode);

// Gives the file at `fd` the owner, group and permission bits of `old`: the
// owner and group as far as the process may set them, the set-user-ID,
// set-group-ID and sticky bits only with both. 0, or the errno of a failure.
int take_owner_and_mode(int fd, const struct stat &old);

enum class publish_outcome { published, name_taken, failed };

struct publish_result {
    publish_outcome outcome = publish_outcome::published;
    int error = 0;
};

// Gives the file `leaf` as its name in its directory. With `replace`,
// whatever stands there (a file, a link itself, a FIFO) is replaced in one
// rename; without, a taken name is left alone and reported as name_taken.
// Linking an unnamed file without `replace` costs one call; replacing, two.
publish_result publish_temp_file(temp_file &file, const std::string &leaf, bool replace);

// 0, or the errno of a failed close.
int close_temp_file(temp_file &file);

// Closes the file, and removes it unless it was published; afterwards it
// holds nothing.
void discard_temp_file(temp_file &file);
