// SPDX-License-Identifier: MIT
// The kind of picture that a file holds, by its first bytes, for a sheet
// picture that turns out to be another kind than its name says: a PNG saved
// under .pcx, a JPEG or an editor's layered file.
#pragma once

#include <string>

// Why the sheet picture at `path`, read as a PNG sheet (`png`) or a PCX one,
// cannot be: the kind it is and what to do instead. `otherwise` when its
// first bytes show no kind that is known, or the sheet's own kind after all.
std::string picture_kind_fault(const std::string &path, bool png, const std::string &otherwise);
