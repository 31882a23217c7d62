// SPDX-License-Identifier: MIT
// The fuzz entry points' one check: a broken invariant traps, so that
// libFuzzer (or the replay driver) stops and reports the input.
#pragma once

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}
