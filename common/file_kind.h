// SPDX-License-Identifier: MIT
// What a file that is not a regular file is, in the words of the programs'
// refusals: "it is a FIFO, not a regular file".
#pragma once

#include <string>
#include <sys/types.h>

// "a FIFO", "a directory", "a device", "a socket" or "a special file".
std::string file_kind_name(mode_t mode);
