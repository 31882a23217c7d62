// SPDX-License-Identifier: MIT
#include "usage.h"

// Sends the whole usage text to the caller's stream in one fputs call, with the adjacent literals
// joined by the compiler into a single string; fputs adds no line feed of its own, so each line,
// the last included, has to carry its own.
void write_usage(std::FILE *stream)
{
    // The continuation lines are indented by 13 spaces whatever the program is called.
    std::fputs("Usage: reelwright_renderer [ -group [ name=value ]* ]\n"
               "             [ -consumer id[:arg] [ name=value ]* ]\n"
               "             [ -filter filter[:arg] [ name=value ] * ]\n"
               "             [ -attach filter[:arg] [ name=value ] * ]\n"
               "             [ -mix length [ -mixer transition ]* ]\n"
               "             [ -transition id[:arg] [ name=value ] * ]\n"
               "             [ -blank frames ]\n"
               "             [ -track ]\n"
               "             [ -split relative-frame ]\n"
               "             [ -join clips ]\n"
               "             [ -repeat times ]\n"
               "             [ producer [ name=value ] * ]+\n",
               stream);
}
