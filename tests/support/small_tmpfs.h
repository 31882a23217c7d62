// SPDX-License-Identifier: MIT
// A small file system to fill up, for runs that must meet a full disk.
#pragma once

#include <cstdint>
#include <string>

// A 1 MiB tmpfs mounted at `path` for the life of the value, where the
// process may mount one (root); `mounted` tells, and errno says why not.
struct small_tmpfs {
    std::string path;
    bool mounted = false;
    explicit small_tmpfs(const std::string &where);
    ~small_tmpfs();
    small_tmpfs(const small_tmpfs &) = delete;
    small_tmpfs &operator=(const small_tmpfs &) = delete;
};

// Writes the file `name` in the file system until no more than `leave` bytes
// of it are free (rounded down to whole pages); false when that failed.
bool fill_file_system(const std::string &name, uint64_t leave);
