// Shared by the converter's fuzz entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gob_bank.h"

// Replaces the contents of one scratch file per process and returns its path.
const std::string &scratch_file(const uint8_t *data, size_t size);

// Stores the bank with write_gob and reads it back; traps unless the bank
// comes back unchanged.
void check_gob_round_trip(const gob_bank &bank);

// Parse errors are printed; the fuzzer has no use for them.
void silence_standard_output();
