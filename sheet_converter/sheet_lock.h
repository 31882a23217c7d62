// SPDX-License-Identifier: MIT
// The sheet's two files are one pair: an unpack publishes both while it
// holds the lock on their directory alone, and a build reads both while it
// holds it shared, so that no run sees the picture of one unpack beside the
// description of another.
#pragma once

#include <string>

// The longest wait for another run's lock.
constexpr long sheet_lock_wait_ms = 60000;

struct sheet_lock {
    int fd = -1; // the directory, locked while open
    sheet_lock() = default;
    ~sheet_lock();
    sheet_lock(const sheet_lock &) = delete;
    sheet_lock &operator=(const sheet_lock &) = delete;
};

// Locks the directory that holds the files of `base`, alone or shared,
// waiting while another run holds it. A directory that cannot be opened,
// or a file system without locks, is left unlocked: the run's own opens
// then say what is wrong. 0, or the exit status after the message, when
// the wait ran out or a stop signal came.
int lock_sheet_pair(const std::string &base, bool alone, sheet_lock &lock);

// Ends the lock before the object does.
void unlock_sheet_pair(sheet_lock &lock);
