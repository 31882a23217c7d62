// SPDX-License-Identifier: MIT
// Little-endian fields on byte buffers, one byte at a time, so that files do
// not depend on the host.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t get_u16le(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline int16_t get_i16le(const uint8_t *at)
{
    return static_cast<int16_t>(get_u16le(at));
}

inline uint32_t get_u32le(const uint8_t *at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

// Keeps the low 16 bits of the value.
inline void put_u16le(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xff);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xff);
}

inline void put_u32le(uint8_t *at, uint32_t value)
{
    put_u16le(at, value & 0xffff);
    put_u16le(at + 2, value >> 16);
}
