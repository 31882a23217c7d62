// SPDX-License-Identifier: MIT
#include "pack.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"

namespace {

// Runs check_member from inside `dir`, where the relative member names resolve.
struct in_directory {
    // Where the destructor goes back to, since the working directory belongs to the whole process
    // and later tests would inherit a change.
    std::string previous;
    // Fatal assertions cannot be used in a constructor, so a failed chdir is only recorded and the
    // test carries on.
    explicit in_directory(const std::string &dir)
    {
        char here[4096];
        previous = getcwd(here, sizeof here);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    // Tests declare this after their temp_dir, so it is destroyed first and the process has left
    // the directory before temp_dir is destroyed.
    ~in_directory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

} // namespace

TEST(check_member, lays_members_out_back_to_back)
{
    temp_dir dir;
    in_directory here(dir.path);
    write_file("hundred", std::string(100, 'h'));
    write_file("empty", "");
    // check_member moves this on by each accepted size: 44 + 100 = 144 is where the empty member
    // starts, and adding 0 leaves it there.
    std::uint64_t position = 44;
    datafile_entry first{}, second{};
    EXPECT_EQ(check_member(AT_FDCWD, "hundred", position, first).problem, member_problem::none);
    EXPECT_EQ(check_member(AT_FDCWD, "empty", position, second).problem, member_problem::none);
    EXPECT_EQ(first.offset, 44u);
    EXPECT_EQ(first.size, 100u);
    EXPECT_EQ(second.offset, 144u);
    EXPECT_EQ(second.size, 0u);
    EXPECT_EQ(position, 144u);
    // The explicit length 12 keeps the embedded null characters, so the zero bytes that fill the
    // name field after "empty" are compared too.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(second.name), 12), std::string("empty\0\0\0\0\0\0\0", 12));
}

// "missing_and_long" has 16 characters, over the limit of 12, yet reports ENOENT: access is
// checked before length. Only access failures carry an errno value; the other refusals leave it 0.
TEST(check_member, refusals_in_the_order_they_are_checked)
{
    temp_dir dir;
    in_directory here(dir.path);
    write_file("thirteen_byte", "x");
    write_file("twelve_bytes", "x");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // Opening a fifo for reading normally blocks until a writer appears, so a check that did so
    // would hang here.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const struct {
        const char *path;
        member_problem problem;
        int error;
    } cases[] = {
        {"missing", member_problem::not_accessible, ENOENT},
        {"missing_and_long", member_problem::not_accessible, ENOENT},
        {"twelve_bytes/x", member_problem::not_accessible, ENOTDIR},
        {"thirteen_byte", member_problem::name_too_long, 0},
        {"twelve_bytes", member_problem::none, 0},
        {"sub", member_problem::not_regular, 0},
        {"fifo", member_problem::not_regular, 0},
        {"/dev/null", member_problem::not_regular, 0},
    };
    for (const auto &c : cases) {
        std::uint64_t position = 24;
        datafile_entry entry{};
        member_check check = check_member(AT_FDCWD, c.path, position, entry);
        EXPECT_EQ(check.problem, c.problem) << c.path;
        EXPECT_EQ(check.error, c.error) << c.path;
    }
}

// The limit applies to the position after the member. With 1000 bytes, a start of 0xFFFFFFFF -
// 1000 ends at 0xFFFFFFFF and is accepted; one byte later it ends at 0x100000000 and is refused.
// The last row would wrap to 0 if the sum were made in 32 bits.
TEST(check_member, last_byte_must_stay_within_32_bit_offsets)
{
    temp_dir dir;
    in_directory here(dir.path);
    ASSERT_TRUE(make_sparse_file("big", 1000));
    const struct {
        std::uint64_t position;
        member_problem problem;
    } cases[] = {
        {0xFFFFFFFFull - 1000, member_problem::none},
        {0xFFFFFFFFull - 999, member_problem::too_large},
        {0x100000000ull, member_problem::too_large},
    };
    for (const auto &c : cases) {
        std::uint64_t position = c.position;
        datafile_entry entry{};
        EXPECT_EQ(check_member(AT_FDCWD, "big", position, entry).problem, c.problem) << c.position;
    }
}
