// SPDX-License-Identifier: MIT
// What boingle-archive packs, boingle-extract gives back, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "datafile_fixture.h"
#include "run_program.h"

namespace {

// Extracts a datafile in a fresh directory: the files it leaves, the datafile aside.
std::map<std::string, std::string> unpack(const std::string &datafile)
{
    program_run run;
    run.program = EXTRACT;
    run.files = {{"packed.dat", datafile}};
    run.args = {"packed.dat"};
    program_result result = run_program(run);
    // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be used
    // in a function that returns one. On failure the caller still gets whatever files were left.
    EXPECT_EQ(result.status, 0) << result.err;
    result.files.erase("packed.dat");
    return result.files;
}

} // namespace

TEST(archive_round_trip, many_members_of_varied_sizes)
{
    const std::size_t mib = 1 << 20;
    const std::size_t sizes[] = {
        0,     1,      2,       3,   11,      511, 512, 513,         4095,  4096,     4097,           65535,
        65536, 100000, mib - 1, mib, mib + 1, 0,   7,   3 * mib + 7, 12345, 4096 * 3, 2 * mib + 4096, 1};
    // The map gives the expected files by name, while args keeps the packing order, which differs:
    // sorted by name, m10.bin comes before m2.bin.
    std::map<std::string, std::string> members;
    std::vector<std::string> args{"-o", "packed.dat"};
    for (std::size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        std::string name = "m" + std::to_string(i) + ".bin";
        members[name] = pattern_bytes(sizes[i], static_cast<std::uint32_t>(i));
        args.push_back(name);
    }
    // Every name twice: the second copy's block must start where the first ends.
    const std::vector<std::string> names(args.begin() + 2, args.end());
    // The names are copied out first because a vector may not insert a range of its own elements.
    // The datafile then has 48 entries, and its contents start at 4 + 48 * 20 = 964.
    args.insert(args.end(), names.begin(), names.end());

    temp_dir packing;
    program_run pack;
    pack.program = ARCHIVE;
    pack.dir = packing.path;
    pack.files = members;
    pack.args = args;
    program_result packed = run_program(pack);
    ASSERT_EQ(packed.status, 0) << packed.err;

    std::map<std::string, std::string> unpacked = unpack(packed.files["packed.dat"]);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of contents. Both
    // copies of a member unpack to one name, so 24 files are expected from the 48 entries.
    EXPECT_TRUE(unpacked == members);
    EXPECT_EQ(unpacked.size(), members.size());
}

TEST(archive_round_trip, sparse_member_with_data_between_holes)
{
    temp_dir packing;
    const std::string sparse = packing.path + "/sparse";
    ASSERT_TRUE(make_sparse_file(sparse, 5 << 20));
    {
        std::string middle = pattern_bytes(10000, 4);
        // Mode "r+b" keeps the file's length and its holes; "w" would cut it to nothing.
        FILE *file = fopen(sparse.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        // The data starts at 2 MiB and is 10000 bytes long, so it ends in the middle of a
        // 4096-byte block, with a hole before it and another after it up to 5 MiB.
        fseek(file, 2 << 20, SEEK_SET);
        fwrite(middle.data(), 1, middle.size(), file);
        fclose(file);
    }
    program_run pack;
    pack.program = ARCHIVE;
    pack.dir = packing.path;
    pack.files = {{"head", "head bytes"}, {"tail", "tail bytes"}};
    // The sparse member stands before tail and again at the end. If a hole were stored shorter
    // than it reads, the contents of tail and of the second copy would no longer lie at their
    // offsets.
    pack.args = {"-o", "packed.dat", "head", "sparse", "tail", "sparse"};
    program_result packed = run_program(pack);
    ASSERT_EQ(packed.status, 0) << packed.err;
    // Reading turns the holes into zero bytes, which is how they must come back after unpacking.
    const std::string contents = read_file(sparse);

    std::map<std::string, std::string> unpacked = unpack(packed.files["packed.dat"]);
    EXPECT_EQ(unpacked["head"], "head bytes");
    EXPECT_EQ(unpacked["tail"], "tail bytes");
    EXPECT_TRUE(unpacked["sparse"] == contents);
}

TEST(archive_round_trip, names_listed_by_n_repack_through_T_in_their_order)
{
    // Names a listing must escape, names that look like options or escapes,
    // one of 12 bytes, one in a directory, and one twice.
    const std::vector<fixture_member> members{
        {"tab\there", "1"},
        {"new\nline", "22"},
        {"back\\slash", "333"},
        {"\\n", "literal"},
        {"\033[2J", "esc"},
        {"\a\b\v\f\r", "ctl"},
        {"del\x7f", "del"},
        {"\xff\xfe", "not utf-8"},
        {"\xc3\xa9t\xc3\xa9", "utf-8"},
        {"c1\xc2\x9b", "c1"},
        {" sp ", "blanks"},
        {"-o", "dash o"},
        {"-T", "dash T"},
        {"--", "dashes"},
        {"-", "dash"},
        {"twelve_bytes", "12"},
        {"sub/x", "in sub"},
        {"zz", "same"},
        {"a", ""},
        {"zz", "same"},
    };
    // This is the yardstick for the repacked datafile. The name zz occurs twice with the same
    // contents because unpacking leaves one file for both entries; with differing contents,
    // repacking could not give these bytes again.
    const std::string original = datafile_bytes(members);
    temp_dir dir;
    write_file(dir.path + "/game.dat", original);

    program_run unpack_all;
    unpack_all.program = EXTRACT;
    unpack_all.dir = dir.path;
    unpack_all.args = {"game.dat", "-d", "-C", "out"};
    // The results are read back with read_file, so the runs need not gather the directory's files.
    // The copies of this setup made below inherit the setting along with the directory.
    unpack_all.collect_files = false;
    ASSERT_EQ(mkdir((dir.path + "/out").c_str(), 0755), 0);
    program_result unpacked = run_program(unpack_all);
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;

    // The list shows bytes of 0x80 and above raw only to a UTF-8 locale; it
    // reads back the same in either. From the file, and from standard input.
    for (const char *list_locale : {"C.UTF-8", "C"}) {
        program_run list = unpack_all;
        list.args = {"-n", "game.dat"};
        list.env = {std::string("LC_ALL=") + list_locale};
        program_result listed = run_program(list);
        ASSERT_EQ(listed.status, 0) << listed.err;
        // The listing is saved as it was printed, escapes included; undoing them is left to the
        // packer when it reads the list.
        write_file(dir.path + "/order", listed.out);
        for (const char *pack_locale : {"C.UTF-8", "C"}) {
            for (const char *from : {"order", "-"}) {
                const std::string shown = std::string(list_locale) + " to " + pack_locale + ", " + from;
                program_run repack = list;
                repack.program = ARCHIVE;
                // The list order lies beside out, not in it, and is found although -C comes first.
                // Listed names such as -o and -T are taken as file names and not scanned as
                // options.
                repack.args = {"-C", "out", "-T", from, "-o", "game2.dat"};
                repack.env = {std::string("LC_ALL=") + pack_locale};
                if (std::string(from) == "-")
                    repack.stdin_bytes = listed.out;
                program_result repacked = run_program(repack);
                EXPECT_EQ(repacked.status, 0) << shown << ": " << repacked.err;
                EXPECT_EQ(repacked.out.substr(0, repacked.out.find('\n')),
                          std::to_string(members.size()) + " files to pack")
                    << shown;
                // Equality of the whole file covers names, order, offsets and contents at once,
                // for the eight combinations of two listing locales, two packing locales and two
                // sources of the list.
                EXPECT_TRUE(read_file(dir.path + "/game2.dat") == original) << shown;
            }
        }
    }
}
