// SPDX-License-Identifier: MIT
// The names of a sheet's files: the base name and its extensions, or, where
// nothing stands by that name, the one file whose name differs from it only
// in case (SPRITES.GOB beside a base name of SPRITES, as DOS wrote names).
#pragma once

#include <string>

struct sheet_names {
    std::string gob;
    std::string picture;
    std::string description;
};

// The names for `base`; `fault`, when not empty, is the line that refuses
// the run: several files match a name in another case.
sheet_names find_sheet_names(const std::string &base, bool png, std::string &fault);

// `path` itself when something stands there, or when nothing in its
// directory has its name in any case; else the one name there that differs
// from it only in the case of ASCII letters. Several such names give
// `fault` a line that names them.
std::string find_name_in_any_case(const std::string &path, std::string &fault);
