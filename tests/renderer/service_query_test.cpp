// SPDX-License-Identifier: MIT
#include "service_query.h"

#include <gtest/gtest.h>

// Compares terminal_text's output with the exact text wanted: printable UTF-8, newlines and tabs
// stay, and other bytes become a backslash with three octal digits.
TEST(terminal_text, keeps_text_and_escapes_what_could_drive_a_terminal)
{
    // A hex escape takes in every hex digit after it, so "\x9b" and "2J" must stay separate
    // literals.
    struct {
        const char *text, *shown;
    } cases[] = {
        {"description: \"Don't be evil\"\n\ttab", "description: \"Don't be evil\"\n\ttab"},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xac", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xac"},
        {"a\033[2Jb\r\x7f", "a\\033[2Jb\\015\\177"},
        // C1 controls, overlong forms, surrogates, stray and cut-off bytes.
        {"\xc2\x9b"
         "2J",
         "\\302\\2332J"},
        {"\xc0\xaf\xe0\x80\xaf", "\\300\\257\\340\\200\\257"},
        {"\xed\xa0\x80", "\\355\\240\\200"},
        {"\xa9x\xe2\x80", "\\251x\\342\\200"},
        {"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(terminal_text(c.text), c.shown) << c.text;
}
