// SPDX-License-Identifier: MIT
// boingle-extract writing many members side by side: the same output and
// files as one thread writes, the later of two members of one name kept,
// only whole members and no temporary file after a stop or a kill at any
// moment, and a full disk reported for the member that met it.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"
#include "small_tmpfs.h"

using file_map = std::map<std::string, std::string>;

namespace {

// `count` members of 1 to 16 KiB named m0, m1, ...
std::vector<fixture_member> small_members(std::size_t count)
{
    std::vector<fixture_member> members;
    for (std::size_t i = 0; i < count; ++i)
        members.push_back(
            {"m" + std::to_string(i), pattern_bytes(1024 + (i * 7919) % (15 * 1024), static_cast<std::uint32_t>(i))});
    return members;
}

file_map last_of_each_name(const std::vector<fixture_member> &members)
{
    file_map files;
    for (const fixture_member &member : members)
        files[member.name] = member.contents;
    return files;
}

program_result extract_in(const std::string &dir, const std::vector<std::string> &args,
                          const std::vector<std::string> &launcher = {})
{
    program_run run;
    run.program = EXTRACT;
    run.dir = dir;
    run.args = args;
    run.launcher = launcher;
    run.timeout_seconds = 120;
    run.collect_files = false;
    return run_program(run);
}

// Every entry below `dir` but the datafile.
file_map left_below(const std::string &dir)
{
    file_map left = entries_below(dir);
    left.erase("d.dat");
    return left;
}

// The extraction lines in order, without the listing.
std::string extraction_lines(const std::string &out)
{
    const std::size_t at = out.find("Extracting");
    return at == std::string::npos ? "" : out.substr(at);
}

} // namespace

TEST(extract_side_by_side, prints_and_writes_what_one_thread_does)
{
    // Names of every kind that may meet in a batch: in directories made by
    // -d, twice, beyond ASCII, differing in case only, and through "./".
    std::vector<fixture_member> members = small_members(1500);
    for (std::size_t i = 0; i < members.size(); i += 7)
        members[i].name = "d" + std::to_string(i % 5) + "/x" + std::to_string(i);
    members[100].name = "twice";
    members[900].name = "twice";
    members[901].name = "./twice";
    members[200].name = "Case";
    members[201].name = "case";
    members[300].name = "caf\xc3\xa9";
    members[301].name = "CAF\xc3\x89";
    const std::string datafile = datafile_bytes(members);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-d", "d.dat"}, std::vector<std::string>{"--sync", "-d", "d.dat"},
          std::vector<std::string>{"d.dat", "m5", "twice", "m1499"}}) {
        temp_dir one, many;
        write_file(one.path + "/d.dat", datafile);
        write_file(many.path + "/d.dat", datafile);
        program_result alone = extract_in(one.path, args, {"/usr/bin/taskset", "-c", "0"});
        program_result side_by_side = extract_in(many.path, args);
        ASSERT_EQ(alone.status, 0) << alone.err;
        EXPECT_EQ(side_by_side.status, 0) << side_by_side.err;
        EXPECT_EQ(side_by_side.out, alone.out);
        EXPECT_EQ(side_by_side.err, "");
        const file_map written = left_below(many.path);
        EXPECT_TRUE(written == left_below(one.path));
        if (args.size() == 4) {
            EXPECT_EQ(written, (file_map{{"m5", members[5].contents},
                                         {"twice", members[900].contents},
                                         {"m1499", members[1499].contents}}));
        } else {
            file_map expected = last_of_each_name(members);
            expected["twice"] = members[901].contents;
            expected.erase("./twice");
            for (int d = 0; d < 5; ++d)
                expected["d" + std::to_string(d)] = "(other)";
            EXPECT_TRUE(written == expected);
        }
    }
}

TEST(extract_side_by_side, a_refused_member_stops_the_run_where_one_thread_stops_it)
{
    // Found before the member is written: the members before it are all
    // written, none after it.
    for (const char *refused : {"../escape", "nodir/x", ""}) {
        std::vector<fixture_member> members = small_members(1500);
        members[700].name = refused;
        const std::string datafile = datafile_bytes(members);
        temp_dir one, many;
        write_file(one.path + "/d.dat", datafile);
        write_file(many.path + "/d.dat", datafile);
        program_result alone = extract_in(one.path, {"d.dat"}, {"/usr/bin/taskset", "-c", "0"});
        program_result side_by_side = extract_in(many.path, {"d.dat"});
        EXPECT_EQ(alone.status, 1) << refused;
        EXPECT_EQ(side_by_side.status, 1) << refused;
        EXPECT_EQ(side_by_side.out, alone.out) << refused;
        EXPECT_EQ(side_by_side.err, alone.err) << refused;
        const file_map written = left_below(many.path);
        EXPECT_EQ(written.size(), 700u) << refused;
        EXPECT_TRUE(written == left_below(one.path)) << refused;
    }
}

TEST(extract_side_by_side, the_later_of_two_members_of_one_name_wins)
{
    // Each of 50 names five times, the copies near each other and far apart.
    std::vector<fixture_member> members;
    for (std::uint32_t round = 0; round < 5; ++round)
        for (std::uint32_t i = 0; i < 50; ++i)
            for (std::uint32_t near = 0; near < 3; ++near)
                members.push_back({"n" + std::to_string(i), pattern_bytes(2000 + i, round * 1000 + i * 3 + near)});
    const file_map expected = last_of_each_name(members);
    const std::string datafile = datafile_bytes(members);
    for (int attempt = 0; attempt < 20; ++attempt) {
        temp_dir dir;
        write_file(dir.path + "/d.dat", datafile);
        program_result result = extract_in(dir.path, {"d.dat"});
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_TRUE(left_below(dir.path) == expected) << "attempt " << attempt;
    }
}

namespace {

pid_t start_extract(const std::string &dir, const std::string &datafile)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || chdir(dir.c_str()) != 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0)
            _exit(127);
        for (int signal : {SIGHUP, SIGINT, SIGTERM})
            std::signal(signal, SIG_DFL);
        execl(EXTRACT, EXTRACT, datafile.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

std::int64_t now_us()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

TEST(extract_side_by_side, a_stop_or_a_kill_at_any_moment_leaves_only_whole_members)
{
    const std::vector<fixture_member> members = small_members(2000);
    const file_map whole = last_of_each_name(members);
    std::vector<std::string> places{""};
    if (access("/dev/shm", W_OK) == 0)
        places.push_back("/dev/shm"); // tmpfs
    std::mt19937 random(20270104);
    for (const std::string &place : places) {
        temp_dir dir(place);
        const std::string datafile = dir.path + "/d.dat";
        write_file(datafile, datafile_bytes(members));
        // The moments are spread over one whole run's time, however fast the
        // machine is now.
        std::int64_t full_run = 0;
        {
            temp_dir into(dir.path);
            const std::int64_t start = now_us();
            pid_t pid = start_extract(into.path, datafile);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            full_run = now_us() - start;
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        int stopped_part_way = 0;
        for (int attempt = 0; attempt < 60; ++attempt) {
            temp_dir into(dir.path);
            const int signal = attempt % 2 == 0 ? SIGKILL : SIGTERM;
            pid_t pid = start_extract(into.path, datafile);
            ASSERT_GT(pid, 0);
            usleep(static_cast<useconds_t>(std::uniform_int_distribution<std::int64_t>(0, full_run)(random)));
            kill(pid, signal);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // It ended by the signal (SIGTERM through its own status, or by
            // the signal itself before it could catch it) or had finished.
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const bool stopped = WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM && signal == SIGTERM;
            EXPECT_TRUE(finished || stopped || (WIFSIGNALED(status) && WTERMSIG(status) == signal)) << status;
            const file_map left = entries_below(into.path);
            for (const auto &[name, bytes] : left) {
                auto expected = whole.find(name);
                ASSERT_NE(expected, whole.end()) << "a file not a member: " << name;
                ASSERT_TRUE(bytes == expected->second) << name << " is not whole";
            }
            if (!finished && left.size() < whole.size())
                ++stopped_part_way;
            // A run that finished first says the measured run was slow (a
            // loaded machine): the later moments are drawn from a shorter span.
            if (finished)
                full_run = std::max<std::int64_t>(full_run / 2, 1000);
        }
        // The moments reach into the writing, not only before or after it.
        EXPECT_GT(stopped_part_way, 10) << place;
    }
}

TEST(extract_side_by_side, a_full_disk_is_reported_for_the_member_that_met_it)
{
    temp_dir dir;
    small_tmpfs full(dir.path + "/full");
    if (!full.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // 300 members of 8 KiB: over twice what the 1 MiB file system holds.
    std::vector<fixture_member> members;
    for (std::uint32_t i = 0; i < 300; ++i)
        members.push_back({"m" + std::to_string(i), pattern_bytes(8192, i)});
    write_file(dir.path + "/d.dat", datafile_bytes(members));
    program_result result = extract_in(full.path, {"../d.dat"});
    EXPECT_EQ(result.status, 1);
    const std::string err = result.err;
    // Every member before the one that failed is written and said OK, in
    // order; that one is named last, and nothing is left half-written.
    const std::string lines = extraction_lines(result.out);
    std::string expected_lines;
    std::size_t at = 0;
    for (; at < members.size(); ++at) {
        const std::string line = "Extracting " + members[at].name + " ";
        if (lines.compare(expected_lines.size(), std::string::npos, line) == 0) {
            expected_lines += line;
            break;
        }
        expected_lines += line + "OK\n";
    }
    ASSERT_LT(at, members.size());
    EXPECT_EQ(lines, expected_lines);
    // The disk filled as the member was written, or as its file was made.
    const std::string full_disk = "No space left on device\n";
    EXPECT_TRUE(err == "boingle-extract: " + members[at].name + ": cannot write: " + full_disk ||
                err == "cant open file: " + full_disk)
        << err;
    const file_map left = entries_below(full.path);
    for (std::size_t i = 0; i < at; ++i)
        EXPECT_EQ(left.count(members[i].name), 1u) << members[i].name;
    for (const auto &[name, bytes] : left)
        EXPECT_TRUE(bytes == pattern_bytes(8192, static_cast<std::uint32_t>(std::stoul(name.substr(1)))))
            << name << " is not whole";
}
