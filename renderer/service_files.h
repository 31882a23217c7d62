// SPDX-License-Identifier: MIT
// The files that the project's filters and transitions will read once the
// render reaches them: a watermark's picture, a luma wipe. Those open their
// file only at their first frame, which may come after the consumer has
// opened its output, so what was opened so far (input_files.h) does not
// know them yet. Clips open their files as they are made.
#pragma once

#include <framework/mlt.h>
#include <string>
#include <vector>

// The names, as the project gives them, of the existing regular files that
// the filters and transitions anywhere in the producer's tree name as their
// "resource" or "luma".
std::vector<std::string> filter_and_transition_files(mlt_producer producer);
