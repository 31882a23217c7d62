// SPDX-License-Identifier: MIT
// A colour as the converter's messages and records show it.
#pragma once

#include <cstdint>
#include <string>

// Red, green and blue at `rgb` as one number, 0xRRGGBB.
inline uint32_t colour_at(const uint8_t *rgb)
{
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// "#rrggbb".
std::string colour_name(uint32_t colour);
