// SPDX-License-Identifier: MIT
#include "refused_option.h"

std::string refused_option(char *const *argv, int next_index, int option_letter)
{
    // getopt_long has moved past a long option; a bundle of short ones it
    // leaves only at its last letter.
    if ((option_letter == 0 || option_letter > 255) && next_index > 0)
        return argv[next_index - 1];
    return std::string("-") + static_cast<char>(option_letter);
}
