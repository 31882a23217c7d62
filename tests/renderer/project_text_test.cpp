// SPDX-License-Identifier: MIT
#include "project_text.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "command_line.h"
#include "run_program.h"

TEST(project_file, writes_one_argument_per_line_unchanged_over_the_old_file)
{
    temp_dir dir;
    std::string path = dir.path + "/p.inigo";
    write_file(path, "old content that must go, being longer than the project\n");
    project_file file;
    std::string reason;
    ASSERT_TRUE(open_project_file(file, path, reason)) << reason;
    // The old file stays until the new one is complete.
    EXPECT_EQ(read_file(path), "old content that must go, being longer than the project\n");
    // This one call writes the whole project and puts it in place; no close follows. The last
    // argument is a single backslash, which must come out neither doubled nor dropped.
    ASSERT_TRUE(write_project_text(file, {"colour:red", "title=two words", "", "\\"}, reason)) << reason;
    // Comparing the whole directory, not just p.inigo, also shows that no second file is left
    // beside it.
    EXPECT_EQ(entries_below(dir.path),
              (std::map<std::string, std::string>{{"p.inigo", "colour:red\ntitle=two words\n\n\\\n"}}));
}

TEST(project_file, reports_the_system_reason_when_it_cannot_open)
{
    temp_dir dir;
    project_file file;
    std::string reason;
    EXPECT_FALSE(open_project_file(file, dir.path + "/missing/p.inigo", reason));
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(project_file, reports_a_write_that_fails)
{
    project_file file;
    std::string reason;
    ASSERT_TRUE(open_project_file(file, "/dev/full", reason)) << reason;
    // Opening the full device succeeds. The error has to come out of this call, because it is the
    // last one that can report it.
    EXPECT_FALSE(write_project_text(file, {"colour:red"}, reason));
    EXPECT_EQ(reason, "No space left on device");
}

TEST(find_unsavable_argument, finds_the_first_argument_with_a_line_feed)
{
    // A carriage return, an empty argument and an option all fit on one line, so none of them
    // stands in the way of saving.
    EXPECT_EQ(find_unsavable_argument({"colour:red", "title=a\rb", "", "-filter"}), nullptr);
    const char *first = "title=a\nb";
    // EXPECT_EQ compares two char pointers by address, so the result must be the very pointer
    // passed in. Of the two arguments with a line feed, the earlier one is returned.
    EXPECT_EQ(find_unsavable_argument({"colour:red", first, "\n"}), first);
    const char *last = "\n";
    EXPECT_EQ(find_unsavable_argument({"colour:red", last}), last);
}

namespace {

// Makes a directory the current one for a scope.
struct current_directory {
    // Members are initialised before the constructor's body runs, so this holds the directory from
    // before the change.
    std::filesystem::path before = std::filesystem::current_path();
    explicit current_directory(const std::string &path) { std::filesystem::current_path(path); }
    ~current_directory() { std::filesystem::current_path(before); }
};

} // namespace

TEST(project_reads_its_file, compares_the_files_not_the_names)
{
    temp_dir dir;
    std::string path = dir.path + "/p.inigo";
    write_file(path, "colour:red\n");
    std::string same = dir.path + "/./p.inigo";
    std::string other = dir.path + "/q.inigo";
    write_file(other, "colour:red\n");
    std::string missing = dir.path + "/missing.inigo";
    auto reads = [](const std::string &name, std::vector<std::string> args) {
        std::vector<char *> pointers;
        for (auto &arg : args)
            pointers.push_back(arg.data());
        return project_reads_its_file(name,
                                      read_command_line(static_cast<int>(args.size()), pointers.data()).project_text);
    };
    EXPECT_TRUE(reads(path, {same, "-filter", "greyscale", "-serialise", path}));
    EXPECT_FALSE(reads(path, {other, "-serialise", path}));
    // The operand of "-serialise" itself is never part of the project.
    EXPECT_FALSE(reads(path, {"colour:red", "-serialise", same}));
    // A file not made yet is caught by its path, however it is spelled: saved,
    // the project would load itself.
    EXPECT_TRUE(reads(missing, {missing, "-serialise", missing}));
    EXPECT_TRUE(reads(missing, {"colour:red", "-consumer", "-serialise", dir.path + "/./missing.inigo"}));
    EXPECT_FALSE(reads(missing, {"colour:red", "-consumer", "-serialise", dir.path + "/other.inigo"}));
    {
        // Relative names resolve against the current directory.
        current_directory inside(dir.path);
        EXPECT_TRUE(reads("missing.inigo", {"./missing.inigo", "-serialise", "missing.inigo"}));
        EXPECT_TRUE(reads("./missing.inigo", {"missing.inigo", "-serialise", "./missing.inigo"}));
    }
}
