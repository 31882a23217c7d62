// SPDX-License-Identifier: MIT
// The name of the option that getopt_long has just refused, for a message.
#pragma once

#include <string>

// Right after getopt_long returned '?' (with opterr 0): a long option as it
// was written ("--colour=red"), a short one by its letter ("-x"), even
// inside a bundle such as "-ax". getopt_long tells them apart only by
// optopt, which is 0 for an unknown long option and the option's value for a
// known one given a value it does not take: so every long option's value
// must be above 255, where no letter is.
std::string refused_option(char *const *argv, int next_index, int option_letter);
