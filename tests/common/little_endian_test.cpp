// SPDX-License-Identifier: MIT
#include "little_endian.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(little_endian, fields_are_laid_out_lowest_byte_first)
{
    std::uint8_t bytes[6] = {};
    put_u32le(bytes, 0x12345678u);
    put_u16le(bytes + 4, 0xABCDEF01u); // only the low 16 bits are kept
    const std::uint8_t expected[6] = {0x78, 0x56, 0x34, 0x12, 0x01, 0xEF};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
    EXPECT_EQ(get_u32le(bytes), 0x12345678u);
    EXPECT_EQ(get_u16le(bytes + 4), 0xEF01u);
}

TEST(little_endian, signed_fields_read_as_twos_complement)
{
    const struct {
        std::uint8_t bytes[4];
        std::int16_t low16;
        std::int32_t all32;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, 0},
        {{0xFF, 0x7F, 0x00, 0x00}, 32767, 32767},
        {{0x00, 0x80, 0x00, 0x00}, -32768, 32768},
        {{0xFF, 0xFF, 0xFF, 0x7F}, -1, 2147483647},
        {{0x00, 0x00, 0x00, 0x80}, 0, -2147483647 - 1},
        {{0xFF, 0xFF, 0xFF, 0xFF}, -1, -1},
        {{0xFE, 0xFF, 0x00, 0x00}, -2, 65534},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(get_i16le(c.bytes), c.low16);
        EXPECT_EQ(get_i32le(c.bytes), c.all32);
    }
}

TEST(little_endian, negative_values_written_as_their_low_bits_read_back)
{
    std::uint8_t bytes[4];
    for (std::int32_t value : {-32768, -1, 0, 1, 32767}) {
        put_u16le(bytes, static_cast<std::uint32_t>(value));
        EXPECT_EQ(get_i16le(bytes), value);
    }
    for (std::int32_t value : {-2147483647 - 1, -70000, 70000, 2147483647}) {
        put_u32le(bytes, static_cast<std::uint32_t>(value));
        EXPECT_EQ(get_i32le(bytes), value);
    }
}
