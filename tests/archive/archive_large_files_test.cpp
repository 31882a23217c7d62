// SPDX-License-Identifier: MIT
// Members and datafiles of gigabytes, made of holes so that they cost little
// disk: the 32-bit size limit, offsets past 2 GiB, and memory that stays
// bounded whatever a member's size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"

namespace {

// st_blocks counts units of 512 bytes whatever the file system's block size, and holes take none.
std::uint64_t disk_bytes(const std::string &path)
{
    struct stat status;
    // A failed stat gives the largest value, so a check for little disk use fails instead of
    // passing.
    if (stat(path.c_str(), &status) != 0)
        return ~0ull;
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

program_result run_in(const std::string &dir, const std::string &program, const std::vector<std::string> &args)
{
    program_run run;
    run.program = program;
    run.dir = dir;
    run.args = args;
    run.collect_files = false;
    run.timeout_seconds = 120;
    return run_program(run);
}

// Peak resident memory of a run of `program`, in KiB, as /usr/bin/time reports it.
long peak_kib(const std::string &dir, const std::string &program, std::vector<std::string> args, int &status)
{
    // The command becomes /usr/bin/time -f %M -o peak.txt program args, run in dir, where the
    // report then lands. It must be a run that succeeds: after a failure the report starts with a
    // line of text and stol throws.
    args.insert(args.begin(), {"-f", "%M", "-o", "peak.txt", program});
    program_result result = run_in(dir, "/usr/bin/time", args);
    status = result.status;
    return std::stol(read_file(dir + "/peak.txt"));
}

// 16 MiB is a sixty-fourth of the gigabyte member below, so a program that held the member whole
// would go far over it.
constexpr long peak_limit_kib = 16 * 1024;

// True when the directory holds anything besides the datafile and the report.
bool fs_has_other_files(const std::string &dir)
{
    // -A lists hidden names too, so a temporary file left under one is noticed.
    program_result listed = run_in(dir, "/bin/ls", {"-A"});
    return listed.out != "d.dat\npeak.txt\n";
}

} // namespace

TEST(archive_large_files, memory_stays_bounded_for_a_gigabyte_member)
{
    if (access("/usr/bin/time", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/time";
    const std::uint64_t size = (1ull << 30) + 5;

    // A member of holes: the outputs stay holes too and cost no disk.
    temp_dir packing;
    ASSERT_TRUE(make_sparse_file(packing.path + "/big", size));
    int status = -1;
    long packed_peak = peak_kib(packing.path, ARCHIVE, {"-o", "out.dat", "big"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(packed_peak, peak_limit_kib);

    temp_dir unpacking;
    const std::string datafile = unpacking.path + "/d.dat";
    write_file(datafile, le32(1) + entry_bytes("big", 24, static_cast<std::uint32_t>(size)));
    // The file is lengthened after its 24 bytes of count and single entry (4 + 20) are written;
    // they must survive this for the extractor to find the member.
    ASSERT_TRUE(make_sparse_file(datafile, 24 + size));
    long unpacked_peak = peak_kib(unpacking.path, EXTRACT, {"d.dat"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(unpacked_peak, peak_limit_kib);
    EXPECT_EQ(file_length(unpacking.path + "/big"), size);
}

TEST(archive_large_files, datafiles_past_2_gib_up_to_the_32_bit_limit)
{
    // The lengths lie just past the signed 32-bit range and at the unsigned maximum. The directory
    // takes 4 + 2 * 20 = 44 bytes and the tail 5, so the first length makes big 2147483699 bytes,
    // itself past 2 GiB.
    for (std::uint64_t length : {(1ull << 31) + 100, 0xFFFFFFFFull}) {
        // A big member of holes, then a small one whose bytes end the datafile.
        const std::uint64_t big = length - 44 - 5;
        temp_dir packing;
        ASSERT_TRUE(make_sparse_file(packing.path + "/big", big));
        write_file(packing.path + "/tail", "hello");
        program_result packed = run_in(packing.path, ARCHIVE, {"-o", "out.dat", "big", "tail"});
        ASSERT_EQ(packed.status, 0) << packed.err;
        const std::string datafile = packing.path + "/out.dat";
        EXPECT_EQ(file_length(datafile), length);
        EXPECT_EQ(read_at(datafile, 0, 44), le32(2) + entry_bytes("big", 44, static_cast<std::uint32_t>(big)) +
                                                entry_bytes("tail", static_cast<std::uint32_t>(44 + big), 5));
        // The last two zeros of big and then the tail show that the small member landed exactly at
        // 44 + big. The explicit 7 keeps the leading zeros in the string.
        EXPECT_EQ(read_at(datafile, length - 7, 7), std::string("\0\0hello", 7));
        EXPECT_LT(disk_bytes(datafile), 1u << 20);

        temp_dir unpacking;
        program_result unpacked = run_in(unpacking.path, EXTRACT, {datafile});
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        EXPECT_EQ(unpacked.out, "2 entries in datafile\nDirectory Listing:\n00:\tbig (" + std::to_string(big) +
                                    " bytes)\n01:\ttail (5 bytes)\nExtracting big OK\nExtracting tail OK\n");
        EXPECT_EQ(file_length(unpacking.path + "/big"), big);
        // Ten bytes are asked for where three remain, so anything written past the member's end
        // would show up.
        EXPECT_EQ(read_at(unpacking.path + "/big", big - 3, 10), std::string(3, '\0'));
        EXPECT_LT(disk_bytes(unpacking.path + "/big"), 1u << 20);
        EXPECT_EQ(read_file(unpacking.path + "/tail"), "hello");
    }
}

TEST(archive_large_files, a_huge_directory_is_listed_in_bounded_memory_before_any_member)
{
    if (access("/usr/bin/time", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/time";
    // Ten million entries in a sparse 200 MB datafile: all listed, then the
    // last one, past the end, stops the run before anything is written.
    temp_dir dir;
    const std::uint32_t count = 10000000;
    const std::uint64_t length = 4 + 20ull * count;
    write_file(dir.path + "/d.dat", le32(count));
    ASSERT_TRUE(make_sparse_file(dir.path + "/d.dat", length));
    {
        FILE *file = fopen((dir.path + "/d.dat").c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        const std::string first = entry_bytes("first", 0, 1),
                          last = entry_bytes("last", 1, static_cast<std::uint32_t>(length));
        fseek(file, 4, SEEK_SET);
        fwrite(first.data(), 1, first.size(), file);
        fseek(file, static_cast<long>(length - 20), SEEK_SET);
        fwrite(last.data(), 1, last.size(), file);
        ASSERT_EQ(fclose(file), 0);
    }
    program_result result = run_in(
        dir.path, "/bin/sh", {"-c", std::string("/usr/bin/time -f %M -o peak.txt ") + EXTRACT + " d.dat | tail -n 2"});
    EXPECT_EQ(result.out, "9999998:\t (0 bytes)\n9999999:\tlast (200000004 bytes)\n");
    EXPECT_EQ(result.err,
              "boingle-extract: d.dat: damaged datafile: entry 9999999 (last) runs past the end of the file\n");
    const std::string peak = read_file(dir.path + "/peak.txt");
    EXPECT_NE(peak.find("Command exited with non-zero status 1"), std::string::npos) << peak;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(std::stol(peak.substr(peak.rfind('\n', peak.size() - 2) + 1)), peak_limit_kib) << peak;
#endif
    EXPECT_FALSE(fs_has_other_files(dir.path));
}

TEST(archive_large_files, members_past_the_32_bit_limit_are_refused_first)
{
    const struct {
        std::uint64_t big;
        std::vector<std::string> members;
        const char *err;
    } cases[] = {
        {0xFFFFFFFFull - 44 - 4,
         {"big", "tail"},
         "boingle-archive: tail: would end the packfile past 4294967295 bytes\n"},
        {0xFFFFFFFFull - 24 + 1,
         {"big", "tail"},
         "boingle-archive: big: would end the packfile past 4294967295 bytes\n"},
        {5ull << 32, {"tail", "big"}, "boingle-archive: big: would end the packfile past 4294967295 bytes\n"},
    };
    for (const auto &c : cases) {
        temp_dir dir;
        ASSERT_TRUE(make_sparse_file(dir.path + "/big", c.big));
        write_file(dir.path + "/tail", "hello");
        std::vector<std::string> args{"-o", "out.dat"};
        args.insert(args.end(), c.members.begin(), c.members.end());
        program_result result = run_in(dir.path, ARCHIVE, args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "2 files to pack\n");
        EXPECT_EQ(result.err, c.err);
        EXPECT_NE(access((dir.path + "/out.dat").c_str(), F_OK), 0) << c.err;
    }
}
