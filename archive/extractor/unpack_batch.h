// SPDX-License-Identifier: MIT
// Many members written side by side: a batch of them, each with its
// directory already opened, is taken by a few threads from one shared index.
// A batch never holds two members that could reach the same file, so the
// later of two members of one name is written in a later batch, after the
// earlier one has its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <tuple>
#include <utility>
#include <vector>

#include "datafile.h"
#include "file_io.h"
#include "unpack.h"

enum class member_stage { pending, written, published };

struct member_job {
    std::uint64_t index = 0; // in the directory
    datafile_entry entry{};
    std::string name;
    int dir_fd = -1; // the batch's, or the target directory
    dev_t device = 0;
    std::string leaf;
    member_stage stage = member_stage::pending;
    unpack_result result; // why it stopped short of `published`
};

struct unpack_batch {
    std::vector<member_job> jobs;
    // The directories the jobs are written in, by identity, each opened once.
    std::map<std::pair<dev_t, ino_t>, owned_fd> directories;
    // What each job's name reaches: its directory and its last part with
    // ASCII letters in lower case, so that a file system that ignores case
    // cannot make two of them one file.
    std::set<std::tuple<dev_t, ino_t, std::string>> reached;
    bool closed = false;  // holds a name that must be alone in its batch
    bool durable = false; // see run_batch()
    bool target_known = false;
    dev_t target_device = 0; // of the target directory, once known
    ino_t target_inode = 0;
};

// Threads that pay for writing members side by side: 4 when this process
// may run on more than one processor, else 1.
unsigned unpack_thread_count();

enum class batch_admission {
    added,
    later,   // it belongs in the next batch; the batch is complete
    refused, // (only into an empty batch) `refusal` tells why
};

// Adds the member to the batch when it can go side by side with those
// already there. Into an empty batch a member always goes, its missing
// directories made with `make_directories`, or it is refused for the
// reason that writing it alone would meet.
batch_admission add_to_batch(unpack_batch &batch, int target_fd, std::uint64_t index, const datafile_entry &entry,
                             const std::string &name, bool make_directories, unpack_result &refusal);

// Writes the batch's members with `threads` threads (the caller's among
// them) and gives each its name. Every member before the first that fails
// ends `published`; none after it starts once the failure is known, and a
// stop signal ends the run at each member's next safe point. When the
// batch is `durable`, every member is written, then the file systems are synced,
// then the names are given and synced.
void run_batch(unpack_batch &batch, const unpack_source &datafile, unsigned threads);

// Empties the batch for the next members, closing its directories; the
// kind of batch stays.
void clear_batch(unpack_batch &batch);
