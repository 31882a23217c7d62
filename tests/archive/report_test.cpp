// SPDX-License-Identifier: MIT
#include "report.h"

#include <gtest/gtest.h>

#include "datafile_fixture.h"

// Tests unescaped_name as the inverse of escaped_name, first by a round trip over chosen,
// single-byte and generated names, then against fixed tables of accepted and refused text. Octal
// escapes have exactly three digits and must give a byte from 1 to 255.
TEST(unescaped_name, gives_back_every_name_that_escaped_name_shows)
{
    std::vector<std::string> names{"plain",      "tab\there",  "new\nline", "back\\slash",       "\\n",
                                   "\033[2J",    "\a\b\v\f\r", "del\x7f",   "\xc3\xa9t\xc3\xa9", "bad\xff\xc3(",
                                   "c1\xc2\x9b", "\\\\\\",     " sp "};
    for (int byte = 1; byte < 256; ++byte)
        names.push_back(std::string(1, static_cast<char>(byte)) + "x");
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        std::string random = pattern_bytes(1 + seed % 12, seed);
        // A null byte cannot occur in a name, so it is swapped for a backslash, which also makes
        // the escape character more frequent.
        for (char &c : random)
            if (c == '\0')
                c = '\\';
        names.push_back(random);
    }
    for (const std::string &name : names) {
        std::string back;
        EXPECT_TRUE(unescaped_name(escaped_name(name), back)) << escaped_name(name);
        EXPECT_EQ(back, name) << escaped_name(name);
    }
}

TEST(unescaped_name, takes_each_escape_a_listing_may_show)
{
    // Digits after the third are plain text: the shown form of "\0011" is byte 1 followed by the
    // character 1.
    const struct {
        std::string shown;
        std::string name;
    } cases[] = {
        {"\\\\", "\\"},
        {"\\a\\b\\t\\n\\v\\f\\r", "\a\b\t\n\v\f\r"},
        {"\\033[0m", "\033[0m"},
        {"\\001\\177\\200\\377", "\001\177\200\377"},
        {"\\0011", "\0011"},
        {"raw \xff and \xc3\xa9", "raw \xff and \xc3\xa9"},
        {"", ""},
    };
    for (const auto &c : cases) {
        // Old contents must be replaced, even when the shown text is empty.
        std::string name = "left over";
        EXPECT_TRUE(unescaped_name(c.shown, name)) << c.shown;
        EXPECT_EQ(name, c.name) << c.shown;
    }
}

TEST(unescaped_name, refuses_what_no_listing_shows)
{
    const std::string refused[] = {"\\",    "x\\",   "\\q",  "\\e",  "\\\"",
                                   "\\x41", "\\0",   "\\01", "\\8a", "\\400",
                                   "\\777", "\\000", "\\09", "\\1a", std::string("a\0b", 3)};
    for (const std::string &shown : refused) {
        std::string name;
        EXPECT_FALSE(unescaped_name(shown, name)) << escaped_name(shown);
    }
}
