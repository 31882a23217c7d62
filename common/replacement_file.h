// SPDX-License-Identifier: MIT
// A file that replaces the one at a path only once it is complete: it is
// written as a temporary file in the same directory and then renamed onto
// the name, so a failure on the way leaves the old file as it was. It takes
// the old file's owner and permissions; an old file reached through a
// symbolic link is replaced where the link leads, and the link stays.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "temp_file.h"

struct replacement_file {
    int dir_fd = -1;  // owned; open as long as the temporary file is named in it
    std::string leaf; // the name it gets in dir_fd
    temp_file file;
    bool replaces = false; // there is an old file, whose status is `old`
    struct stat old {};
    replacement_file() = default;
    ~replacement_file(); // discards the file unless it was published
    replacement_file(const replacement_file &) = delete;
    replacement_file &operator=(const replacement_file &) = delete;
};

// Starts the file that will replace `path`. `old` is the status of the file
// there now, links followed, or null when there is none; a new file gets
// permission bits `mode` less the umask. 0, or the errno of the failure.
int create_replacement(const std::string &path, const struct stat *old, mode_t mode, replacement_file &replacement);

// Renames the complete file onto its name, replacing whatever stands there,
// once it has the old file's permissions again: a write by a user other
// than root clears the set-user-ID and set-group-ID bits. 0, or the errno of
// the failure.
int publish_replacement(replacement_file &replacement);
