// SPDX-License-Identifier: MIT
#include "exit_status.h"

int alc_error_status(ALCenum code)
{
    // 0xA004 gives 4; 0x100 would give 0 and become exit_failure.
    int low_bits = static_cast<int>(static_cast<unsigned int>(code) & 0xffu);
    return low_bits != 0 ? low_bits : exit_failure;
}
