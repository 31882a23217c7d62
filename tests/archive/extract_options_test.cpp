// SPDX-License-Identifier: MIT
#include "extract_options.h"

#include <gtest/gtest.h>
#include <string>

#include "datafile_fixture.h"

namespace {

// Hands argument lists to read_extract_options without starting the program and compares the
// fields that come back. One table holds accepted command lines, the other refused ones with the
// argument to blame. Both go through read_command_line, which puts a program name in front and
// builds the argv; a test has to finish with one result before it asks for the next.
struct expected_options {
    const char *flags; // of "tnd", those set
    const char *target;
    const char *datafile;
    std::vector<std::string> members;
    options_problem problem = options_problem::none;
    const char *bad = nullptr;
};

// Reads `args` as the words after the program's name. The options point
// into `text`, which lives as long as the test.
extract_options read_command_line(const std::vector<std::string> &args)
{
    // Static because the returned options hold pointers into these words. Each call assigns them
    // anew, so options from an earlier call must not be read after it.
    static std::vector<std::string> text;
    text = {"boingle-extract"};
    text.insert(text.end(), args.begin(), args.end());
    static std::vector<char *> argv;
    argv = argv_of(text);
    // The count comes from text, not argv, which has the closing null pointer as an extra element.
    return read_extract_options(static_cast<int>(text.size()), argv.data());
}

} // namespace

TEST(read_extract_options, options_stand_before_and_after_the_datafile)
{
    const struct {
        std::vector<std::string> args;
        expected_options expected;
    } cases[] = {
        {{}, {"", nullptr, nullptr, {}}},
        {{"d.dat"}, {"", nullptr, "d.dat", {}}},
        {{"-t", "d.dat"}, {"t", nullptr, "d.dat", {}}},
        {{"d.dat", "-t"}, {"t", nullptr, "d.dat", {}}},
        {{"d.dat", "-C", "out", "-d", "-n"}, {"nd", "out", "d.dat", {}}},
        {{"-C", "a", "d.dat", "-C", "b"}, {"", "b", "d.dat", {}}},
        {{"-C", "x"}, {"", "x", nullptr, {}}},
        {{"d.dat", "a", "-t", "sub/b", "a"}, {"t", nullptr, "d.dat", {"a", "sub/b", "a"}}},
        {{"-", "a"}, {"", nullptr, "-", {"a"}}},
        {{"d.dat", "-", "--", "-x", "-oz", "--help"}, {"", nullptr, "d.dat", {"-", "-x", "-oz", "--help"}}},
        // As getopt reads them: letters combined, a value attached.
        {{"-t", "-tn", "d.dat"}, {"tn", nullptr, "d.dat", {}}},
        {{"-dCout", "d.dat"}, {"d", "out", "d.dat", {}}},
        {{"d.dat", "-tdC", "x", "m"}, {"td", "x", "d.dat", {"m"}}},
        {{"--", "-t", "-d"}, {"", nullptr, "-t", {"-d"}}},
        {{"-t", "d.dat", "--", "-n", "--"}, {"t", nullptr, "d.dat", {"-n", "--"}}},
        {{"-d", "--", "--"}, {"d", nullptr, "--", {}}},
        {{"", "-t"}, {"t", nullptr, "", {}}},
    };
    for (const auto &c : cases) {
        const extract_options options = read_command_line(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        const std::string flags = c.expected.flags;
        EXPECT_EQ(options.list_only, flags.find('t') != std::string::npos) << shown;
        EXPECT_EQ(options.names_only, flags.find('n') != std::string::npos) << shown;
        EXPECT_EQ(options.make_directories, flags.find('d') != std::string::npos) << shown;
        EXPECT_EQ(options.target ? std::string(options.target) : "(none)",
                  c.expected.target ? c.expected.target : "(none)")
            << shown;
        EXPECT_EQ(options.datafile ? std::string(options.datafile) : "(none)",
                  c.expected.datafile ? c.expected.datafile : "(none)")
            << shown;
        EXPECT_EQ(std::vector<std::string>(options.members.begin(), options.members.end()), c.expected.members)
            << shown;
        EXPECT_EQ(options.problem, options_problem::none) << shown;
        EXPECT_EQ(options.standard, standard_request::none) << shown;
    }
    // The long options, and a prefix of one that no other shares.
    const extract_options options = read_command_line({"--tsv", "d.dat", "--sy", "-t"});
    EXPECT_TRUE(options.tsv && options.durable && options.list_only);
    EXPECT_STREQ(options.datafile, "d.dat");
}

TEST(read_extract_options, refused_command_lines_name_the_argument)
{
    const struct {
        std::vector<std::string> args;
        options_problem problem;
        const char *bad;
    } cases[] = {
        {{"-xf", "d.dat"}, options_problem::unknown_option, "-x"},
        {{"-x"}, options_problem::unknown_option, "-x"},
        {{"-t", "-tx", "d.dat"}, options_problem::unknown_option, "-x"},
        {{"d.dat", "-x", "-y"}, options_problem::unknown_option, "-x"},
        {{"---", "d.dat"}, options_problem::unknown_option, "---"},
        {{"--sync=now", "d.dat"}, options_problem::unknown_option, "--sync=now"},
        {{"-C"}, options_problem::missing_value, "-C"},
        {{"d.dat", "-C"}, options_problem::missing_value, "-C"},
        {{"-t", "-C"}, options_problem::missing_value, "-C"},
    };
    for (const auto &c : cases) {
        const extract_options options = read_command_line(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(options.problem, c.problem) << shown;
        EXPECT_EQ(options.bad, c.bad) << shown;
    }
}

TEST(read_extract_options, help_and_version_anywhere_before_the_end_of_the_options)
{
    const struct {
        std::vector<std::string> args;
        standard_request standard;
    } cases[] = {
        {{"--help"}, standard_request::help},       {{"-t", "d.dat", "--version", "-x"}, standard_request::version},
        {{"-C"}, standard_request::none},           {{"-x", "--help", "--version"}, standard_request::help},
        {{"--", "--help"}, standard_request::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read_command_line(c.args).standard, c.standard) << ::testing::PrintToString(c.args);
}
