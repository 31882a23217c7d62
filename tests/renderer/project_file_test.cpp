#include "project_file.h"

#include <gtest/gtest.h>
#include <string>

#include "run_program.h"

TEST(ProjectFile, WritesOneArgumentPerLineUnchanged)
{
    temp_dir dir;
    std::string path = dir.path + "/p.inigo";
    write_file(path, "old content that must go\n");
    project_file file;
    std::string reason;
    ASSERT_TRUE(open_project_file(file, path, reason)) << reason;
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
    ASSERT_TRUE(write_project_argument(file, "colour:red", reason)) << reason;
    EXPECT_FALSE(close_project_file(file, reason));
    EXPECT_EQ(reason, "No space left on device");
}
