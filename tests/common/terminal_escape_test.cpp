// SPDX-License-Identifier: MIT
#include "terminal_escape.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

// Shows bytes of 0x80 and above as `locale` does.
void use_locale(const char *locale)
{
    setenv("LC_ALL", locale, 1);
    read_name_charset();
}

struct escape_case {
    std::string name;
    std::string in_c_locale;
    std::string in_utf8_locale;
};

const escape_case escape_cases[] = {
    {"plain name.txt", "plain name.txt", "plain name.txt"},
    {"back\\slash", "back\\\\slash", "back\\\\slash"},
    {"tab\tnew\nline", "tab\\tnew\\nline", "tab\\tnew\\nline"},
    {"\033[2J\a\b\v\f\r\x7f", "\\033[2J\\007\\010\\013\\014\\015\\177", "\\033[2J\\007\\010\\013\\014\\015\\177"},
    {"caf\xc3\xa9", "caf\\303\\251", "caf\xc3\xa9"},
    {"\xe2\x82\xac and \xf0\x9f\x98\x80", "\\342\\202\\254 and \\360\\237\\230\\200",
     "\xe2\x82\xac and \xf0\x9f\x98\x80"},
    // C1 controls, bidirectional overrides and isolates, in UTF-8 form.
    {"c1\xc2\x9b", "c1\\302\\233", "c1\\302\\233"},
    {"\xe2\x80\xaegpj.exe", "\\342\\200\\256gpj.exe", "\\342\\200\\256gpj.exe"},
    {"\xe2\x81\xa6x\xe2\x81\xa9", "\\342\\201\\246x\\342\\201\\251", "\\342\\201\\246x\\342\\201\\251"},
    // Not UTF-8: a lone continuation, an overlong form, a surrogate, a cut end.
    {"\x80\xc0\xaf\xed\xa0\x80\xe2\x82", "\\200\\300\\257\\355\\240\\200\\342\\202",
     "\\200\\300\\257\\355\\240\\200\\342\\202"},
};

} // namespace

TEST(escaped_name, shows_bytes_of_0x80_and_above_only_in_a_utf8_locale)
{
    use_locale("C");
    for (const escape_case &c : escape_cases)
        EXPECT_EQ(escaped_name(c.name), c.in_c_locale) << c.in_c_locale;
    use_locale("C.UTF-8");
    for (const escape_case &c : escape_cases)
        EXPECT_EQ(escaped_name(c.name), c.in_utf8_locale) << c.in_c_locale;
    use_locale("C");
}

TEST(escaped_text, keeps_line_feeds_and_tabs_and_escapes_the_rest)
{
    use_locale("C.UTF-8");
    EXPECT_EQ(escaped_text("title:\tcaf\xc3\xa9\n\033[0m\\\xe2\x80\xae\n"),
              "title:\tcaf\xc3\xa9\n\\033[0m\\\\\\342\\200\\256\n");
    use_locale("C");
    EXPECT_EQ(escaped_text("a\tb\r\n\xc3\xa9"), "a\tb\\015\n\\303\\251");
}

TEST(unescaped_name, gives_back_every_name_that_escaped_name_shows)
{
    std::vector<std::string> names{"plain",      "tab\there",  "new\nline", "back\\slash",       "\\n",
                                   "\033[2J",    "\a\b\v\f\r", "del\x7f",   "\xc3\xa9t\xc3\xa9", "bad\xff\xc3(",
                                   "c1\xc2\x9b", "\\\\\\",     " sp "};
    for (int byte = 1; byte < 256; ++byte)
        names.push_back(std::string(1, static_cast<char>(byte)) + "x");
    std::mt19937 random(27);
    for (int n = 0; n < 200; ++n) {
        std::string name(1 + n % 12, '\0');
        for (char &c : name)
            c = static_cast<char>(1 + random() % 255);
        names.push_back(name);
    }
    for (const char *locale : {"C", "C.UTF-8"}) {
        use_locale(locale);
        for (const std::string &name : names) {
            std::string back;
            EXPECT_TRUE(unescaped_name(escaped_name(name), back)) << escaped_name(name);
            EXPECT_EQ(back, name) << escaped_name(name);
        }
    }
    use_locale("C");
}

TEST(unescaped_name, takes_each_escape_a_listing_may_show)
{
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
