// SPDX-License-Identifier: MIT
// Runs of a program as another user. Root reads and writes everything, so a
// test of the file system's refusals runs its program as the unprivileged
// user 65534 when the test runs as root. That user may not enter the build
// tree (a clone in root's own 0700 home, say), so what it runs or reads is
// copied first into a directory it may enter.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

// The words that start a program as user and group 65534 with no other
// groups when the test runs as root; none when it does not. False when the
// test runs as root without setpriv: the test then skips.
bool unprivileged_launcher(std::vector<std::string> &launcher);

// Copies the file at `path` into `copies`, which every user may enter, and
// returns the copy's path; the copy keeps the original's permission bits.
std::string copy_for_every_user(const std::string &path, const temp_dir &copies);
