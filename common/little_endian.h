// SPDX-License-Identifier: MIT
// Little-endian fields on byte buffers, one byte at a time, so that files do
// not depend on the host.
#pragma once

#include <cstdint>

inline std::uint16_t get_u16le(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t get_u32le(const std::uint8_t *at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Two's complement by value, without an implementation-defined conversion.
inline std::int16_t get_i16le(const std::uint8_t *at)
{
    const std::int32_t raw = get_u16le(at);
    return static_cast<std::int16_t>(raw >= 0x8000 ? raw - 0x10000 : raw);
}

inline std::int32_t get_i32le(const std::uint8_t *at)
{
    const std::uint32_t raw = get_u32le(at);
    if (raw <= 0x7FFFFFFFu)
        return static_cast<std::int32_t>(raw);
    return static_cast<std::int32_t>(raw - 0x80000000u) - 0x7FFFFFFF - 1;
}

// Keeps the low 16 bits of the value.
inline void put_u16le(std::uint8_t *at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFFu);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

inline void put_u32le(std::uint8_t *at, std::uint32_t value)
{
    put_u16le(at, value & 0xFFFFu);
    put_u16le(at + 2, value >> 16);
}
