// SPDX-License-Identifier: MIT
// The steps of an unpack: the bank read and laid out, the sheet's two files
// written complete, then both published. Each step prints its own failure
// and returns the exit status, 0 when it succeeded.
#pragma once

#include <optional>
#include <string>

#include "gob_bank.h"
#include "sheet_layout.h"
#include "sheet_output.h"
#include "sheet_picture.h"

// Reads the bank `name` and lays it out. Images laid out on a sheet hold no
// more pixels than it has, so a bank whose pixels exceed the sheet's is laid
// out by its sizes alone and its pixels copied only once its sheet is known:
// a small file whose records share their bytes is never copied into more than
// its sheet would hold.
int read_bank_to_lay_out(const std::string &name, const std::string &base, gob_bank &bank, sheet_layout &layout);

// Writes the sheet picture (PNG or PCX) in the palette, or the grey ramp,
// complete but not yet under its name.
int write_sheet_picture_file(const std::string &name, const std::string &base, bool png, const sheet_canvas &canvas,
                             const std::optional<sheet_palette> &palette, sheet_output &picture);

// Writes the description, with the palette that the sheet is drawn in
// recorded after the images, complete but not yet under its name.
int write_sheet_description_file(const std::string &name, const std::string &base, const gob_bank &bank,
                                 const sheet_layout &layout, const std::optional<sheet_palette> &palette,
                                 sheet_output &description);
