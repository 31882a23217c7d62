/*
 * Checks how a project is saved as text, one argument per line, and how a save onto a file the
 * project itself reads is detected. Saving runs in three steps, open, write and close, on one
 * project_file, and a step that fails returns false and leaves the system's reason in a string.
 * Close is a step to check like the others, since buffered text may reach the device only there.
 */
#include "project_file.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "run_program.h"

TEST(ProjectFile, WritesOneArgumentPerLineUnchanged)
{
    temp_dir dir;
    std::string path = dir.path + "/p.inigo";
    write_file(path, "old content that must go\n");
    project_file file;
    std::string reason;
    ASSERT_TRUE(open_project_file(file, path, reason)) << reason;
    // A line feed inside an argument is written as it is, so "a\nb" takes two lines, and the empty
    // argument adds a bare line feed at the end.
    for (const char *arg : {"colour:red", "title=two words", "a\nb", ""})
        ASSERT_TRUE(write_project_argument(file, arg, reason)) << reason;
    ASSERT_TRUE(close_project_file(file, reason)) << reason;
    EXPECT_EQ(read_file(path), "colour:red\ntitle=two words\na\nb\n\n");
}

TEST(ProjectFile, ReportsTheSystemReasonWhenItCannotOpen)
{
    temp_dir dir;
    project_file file;
    std::string reason;
    EXPECT_FALSE(open_project_file(file, dir.path + "/missing/p.inigo", reason));
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(ProjectFile, ReportsAWriteThatFailsOnlyWhenFlushed)
{
    project_file file;
    std::string reason;
    ASSERT_TRUE(open_project_file(file, "/dev/full", reason)) << reason;
    // /dev/full refuses data only when it is really written; these few bytes still sit in the
    // buffer, so this step succeeds.
    ASSERT_TRUE(write_project_argument(file, "colour:red", reason)) << reason;
    EXPECT_FALSE(close_project_file(file, reason));
    EXPECT_EQ(reason, "No space left on device");
}

TEST(ProjectReadsItsFile, ComparesTheFilesNotTheNames)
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
        return project_reads_its_file(name, static_cast<int>(args.size()), pointers.data());
    };
    EXPECT_TRUE(reads(path, {same, "-filter", "greyscale", "-serialise", path}));
    // q.inigo holds the same text as p.inigo, so a comparison of contents would wrongly answer
    // true.
    EXPECT_FALSE(reads(path, {other, "-serialise", path}));
    // The operand of "-serialise" itself is never part of the project.
    EXPECT_FALSE(reads(path, {"colour:red", "-serialise", same}));
    EXPECT_FALSE(reads(missing, {missing, "-serialise", missing}));
}
