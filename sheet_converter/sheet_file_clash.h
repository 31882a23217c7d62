// SPDX-License-Identifier: MIT
// A run's outputs against its inputs, by the files they are (device and
// inode, links followed), not by their names: an output that is an input
// under another name, or another output, would replace it.
#pragma once

#include <string>
#include <vector>

// Empty, or the line that refuses the run before anything is written: the
// first output that is the same file as one of `inputs`, or as an output
// before it. Names that nothing stands at yet clash with nothing.
std::string find_file_clash(const std::vector<std::string> &outputs, const std::vector<std::string> &inputs);
