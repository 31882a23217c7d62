// SPDX-License-Identifier: MIT
// A run of the built boingle-sheetpress (SHEETPRESS) in a fresh directory
// holding the given files and symbolic links.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"
#include "sheet_test_helpers.h"

inline program_result sheetpress(const std::vector<std::string> &args, const file_map &files = {},
                                 const file_map &links = {})
{
    return run_in(SHEETPRESS, args, files, 120, links);
}
