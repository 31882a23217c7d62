// SPDX-License-Identifier: MIT
// Shared by the converter's fuzz entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../require.h"
#include "gob_bank.h"

// Replaces the contents of one of two scratch files of this process (slot 0
// or 1) and returns its path.
const std::string &scratch_file(const uint8_t *data, size_t size, int slot = 0);

// Traps unless every array of the bank has num_images entries (none when the
// count is negative), every size lies within what a GOB file stores and every
// pixel block holds width x height bytes.
void check_bank_consistent(const gob_bank &bank);

// Checks the bank, stores it with write_gob and reads it back; traps unless
// the bank comes back unchanged and storing it again gives the same bytes.
void check_gob_round_trip(const gob_bank &bank);

// Parse errors are printed; the fuzzer has no use for them.
void silence_standard_output();
