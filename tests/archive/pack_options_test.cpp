// SPDX-License-Identifier: MIT
#include "pack_options.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"

// Checks how an archive command line and its name list are read, mostly through tables that pair
// an input with its expected result. The command-line tests put a program name ahead of a row's
// arguments and turn the strings into an argument vector, so expected indexes count from that
// name. The name list tests write text to a file in a temporary directory and read it back by
// path. Names are added to the caller's vector, while the returned result carries the problem
// together with a line number or an errno value.
TEST(find_output_option, first_argument_that_begins_with_dash_o)
{
    const struct {
        std::vector<std::string> args;
        int option;
    } cases[] = {
        {{}, 0},
        {{"-o"}, 1},
        {{"a", "b", "-o", "out", "m"}, 3},
        {{"-output", "out", "-o", "m"}, 1},
        {{"-x", "o", "", "-", "-O"}, 0},
        {{"x", "-o-o", "-o"}, 2},
    };
    for (const auto &c : cases) {
        std::vector<std::string> text{"boingle-archive"};
        text.insert(text.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv = argv_of(text);
        EXPECT_EQ(find_output_option(static_cast<int>(text.size()), argv.data()), c.option) << c.args.size();
    }
}

namespace {

// Reads `args` as the words after the program's name. The options point
// into words that live as long as the test.
pack_options read_command_line(const std::vector<std::string> &args)
{
    static std::vector<std::string> text;
    text = {"boingle-archive"};
    text.insert(text.end(), args.begin(), args.end());
    static std::vector<char *> argv;
    argv = argv_of(text);
    return read_pack_options(static_cast<int>(text.size()), argv.data());
}

} // namespace

TEST(read_pack_options, datafile_members_and_the_options_before_it)
{
    const struct {
        std::vector<std::string> args;
        const char *datafile; // null: none
        std::vector<std::string> members;
        const char *source_dir;
        const char *name_list;
        standard_request standard = standard_request::none;
    } cases[] = {
        {{}, nullptr, {}, nullptr, nullptr},
        {{"-o"}, nullptr, {}, nullptr, nullptr},
        {{"a", "-o"}, nullptr, {}, nullptr, nullptr},
        {{"-o", "g.dat"}, "g.dat", {}, nullptr, nullptr},
        {{"-o", "g.dat", "m"}, "g.dat", {"m"}, nullptr, nullptr},
        {{"-og.dat", "m", "n"}, "g.dat", {"m", "n"}, nullptr, nullptr},
        {{"x", "-output", "m"}, "utput", {"m"}, nullptr, nullptr},
        {{"-o-o", "-o"}, "-o", {"-o"}, nullptr, nullptr},
        {{"-o", "-", "m"}, "-", {"m"}, nullptr, nullptr},
        {{"-C", "in", "-T", "list", "-o", "g.dat"}, "g.dat", {}, "in", "list"},
        {{"-T", "list", "ign", "-C", "in", "-og.dat", "-C", "x"}, "g.dat", {"-C", "x"}, "in", "list"},
        {{"-C", "one", "-C", "two", "-o", "g"}, "g", {}, "two", nullptr},
        {{"-Cin", "-Tlist", "-", "-o", "g"}, "g", {}, "in", "list"},
        // As getopt takes a value: the next argument, whatever it is.
        {{"-T", "-C", "x", "-o", "g"}, "g", {}, nullptr, "-C"},
        // The first "--" ends the options: after it, arguments that begin
        // with "-" are ignored before the datafile and members after it.
        {{"--", "-x", "-o", "g", "--", "m"}, "g", {"--", "m"}, nullptr, nullptr},
        {{"-o", "g.dat", "--", "-C", "--help", "--"}, "g.dat", {"-C", "--help", "--"}, nullptr, nullptr},
        // After the datafile every argument is a member, --help and --version
        // among them, which are answered too.
        {{"-o", "g.dat", "-C", "in", "-T", "list"}, "g.dat", {"-C", "in", "-T", "list"}, nullptr, nullptr},
        {{"-o", "g.dat", "a", "--help"}, "g.dat", {"a", "--help"}, nullptr, nullptr, standard_request::help},
        {{"--vers", "-o", "g.dat", "--help"}, "g.dat", {"--help"}, nullptr, nullptr, standard_request::version},
    };
    for (const auto &c : cases) {
        const pack_options options = read_command_line(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(options.datafile ? std::string(options.datafile) : "(none)", c.datafile ? c.datafile : "(none)")
            << shown;
        EXPECT_EQ(std::vector<std::string>(options.members.begin(), options.members.end()), c.members) << shown;
        EXPECT_EQ(options.source_dir ? std::string(options.source_dir) : "(none)",
                  c.source_dir ? c.source_dir : "(none)")
            << shown;
        EXPECT_EQ(options.name_list ? std::string(options.name_list) : "(none)", c.name_list ? c.name_list : "(none)")
            << shown;
        EXPECT_EQ(options.standard, c.standard) << shown;
        EXPECT_EQ(options.problem, pack_options_problem::none) << shown;
    }
}

TEST(read_pack_options, unknown_options_and_missing_values_name_the_argument)
{
    const struct {
        std::vector<std::string> args;
        pack_options_problem problem;
        const char *bad;
    } cases[] = {
        {{"-v", "-o", "g.dat", "a"}, pack_options_problem::unknown_option, "-v"},
        {{"-xyz", "-o", "g.dat"}, pack_options_problem::unknown_option, "-x"},
        {{"--verbose", "-C", "in", "-o", "g.dat"}, pack_options_problem::unknown_option, "--verbose"},
        {{"-c", "x", "-t", "y"}, pack_options_problem::unknown_option, "-c"},
        {{"-C", "-o", "g.dat", "m"}, pack_options_problem::missing_value, "-C"},
        {{"-T", "-og.dat", "m"}, pack_options_problem::missing_value, "-T"},
        {{"a", "-C"}, pack_options_problem::missing_value, "-C"},
    };
    for (const auto &c : cases) {
        const pack_options options = read_command_line(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(options.problem, c.problem) << shown;
        EXPECT_EQ(options.bad, c.bad) << shown;
    }
}

TEST(read_name_list, one_name_a_line_as_a_listing_shows_it)
{
    temp_dir dir;
    const struct {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\nlast", {"a", "last"}},
        {"123456789012\n", {"123456789012"}},
        // The longest line a name can take: each of its 12 bytes escaped.
        {"\\001\\002\\003\\004\\005\\006\\007\\010\\011\\012\\013\\014",
         {"\001\002\003\004\005\006\007\010\011\012\013\014"}},
        {"t\\tab\nn\\nl\nb\\\\s\n\\033[2J\n", {"t\tab", "n\nl", "b\\s", "\033[2J"}},
        {" sp \n-o\n--\n-\n", {" sp ", "-o", "--", "-"}},
        {"raw\xff\xc3\xa9\r\n", {"raw\xff\xc3\xa9\r"}},
    };
    for (const auto &c : cases) {
        write_file(dir.path + "/list", c.text);
        std::vector<std::string> names{"before"};
        name_list_result read = read_name_list((dir.path + "/list").c_str(), names);
        EXPECT_EQ(read.problem, name_list_problem::none) << c.text;
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, expected) << c.text;
    }
}

TEST(read_name_list, failures_name_the_line_or_the_error)
{
    temp_dir dir;
    const std::string long_line(200000, 'x');
    const struct {
        std::string text;
        name_list_problem problem;
        unsigned long long line;
    } bad[] = {
        {"\\q\n", name_list_problem::bad_line, 1},
        {"a\nb\\\n", name_list_problem::bad_line, 2},
        {"a\nb\nc\\400", name_list_problem::bad_line, 3},
        {std::string("a\n\0\n", 4), name_list_problem::bad_line, 2},
        {"a\n\\000\n", name_list_problem::bad_line, 2},
        {"a\n\nb\n", name_list_problem::empty_line, 2},
        {"\n" + long_line, name_list_problem::empty_line, 1},
        {"a\n1234567890123\n", name_list_problem::name_too_long, 2},
        {"a\nb\n\\001\\002\\003\\004\\005\\006\\007\\010\\011\\012\\013\\014\\015", name_list_problem::name_too_long,
         3},
        {"a\n" + long_line + "\nb", name_list_problem::name_too_long, 2},
    };
    for (const auto &c : bad) {
        write_file(dir.path + "/list", c.text);
        std::vector<std::string> names;
        name_list_result read = read_name_list((dir.path + "/list").c_str(), names);
        EXPECT_EQ(read.problem, c.problem) << c.text.substr(0, 80);
        EXPECT_EQ(read.line, c.line) << c.text.substr(0, 80);
    }

    std::vector<std::string> names;
    name_list_result read = read_name_list((dir.path + "/missing").c_str(), names);
    EXPECT_EQ(read.problem, name_list_problem::open_failed);
    EXPECT_EQ(read.error, ENOENT);
    read = read_name_list(dir.path.c_str(), names);
    EXPECT_EQ(read.problem, name_list_problem::read_failed);
    EXPECT_EQ(read.error, EISDIR);
    EXPECT_TRUE(names.empty());
}
