// SPDX-License-Identifier: MIT
#include "datafile.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "datafile_reader.h"
#include "run_program.h"

namespace {

// Checks the datafile layout at two levels: counts, entries and names encoded or decoded in
// memory, and the reader at work on real files. The format tests compare with bytes and values
// written out by hand, so a mistake shared by encoder and decoder still shows. The reader tests go
// through read_datafile, which runs header, directory check and walk in that order and stops at a
// failed step; one test calls the reader directly because it needs a sparse file. A name given to
// make_entry must fit the entry's name field, since its whole length is copied.
datafile_entry make_entry(const std::string &name, std::uint32_t offset, std::uint32_t size)
{
    datafile_entry entry{};
    std::memcpy(entry.name, name.data(), name.size());
    entry.offset = offset;
    entry.size = size;
    return entry;
}

std::string as_string(const std::vector<unsigned char> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(datafile_format, one_member_example_byte_for_byte)
{
    std::vector<unsigned char> head = encode_datafile_directory({make_entry("a", 24, 3)});
    // The length 24 has to be given: the literal holds zero bytes, and a plain C-string
    // constructor would stop at the first. It is also the member's offset, 4 bytes of count plus
    // one 20-byte entry.
    std::string expected("\x01\0\0\0"
                         "a\0\0\0\0\0\0\0\0\0\0\0"
                         "\x18\0\0\0"
                         "\x03\0\0\0",
                         24);
    EXPECT_EQ(as_string(head), expected);
    EXPECT_EQ(head.size() + 3, 27u);
}

TEST(datafile_format, names_of_twelve_and_five_bytes)
{
    // Both offsets are 4 + 2 × 20 = 44, hence the 0x2c at byte 16. The size 0x01020304 has four
    // different bytes, so a swapped byte order would show.
    std::vector<datafile_entry> entries{make_entry("twelve_bytes", 44, 0x01020304u), make_entry("five5", 44, 0)};
    std::vector<unsigned char> head = encode_datafile_directory(entries);
    ASSERT_EQ(head.size(), 44u);
    EXPECT_EQ(std::string(head.begin() + 4, head.begin() + 16), "twelve_bytes");
    EXPECT_EQ(as_string(head).substr(16, 4), std::string("\x2c\0\0\0", 4));
    EXPECT_EQ(as_string(head).substr(20, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(as_string(head).substr(24, 12), std::string("five5\0\0\0\0\0\0\0", 12));

    // The decoder gets no count or byte length, only a pointer past the 4-byte count, so the
    // vector must already have the number of entries wanted. The twelve-byte name comes back whole
    // although its field has no room for a terminator.
    std::vector<datafile_entry> decoded(2);
    decode_datafile_entries(head.data() + 4, decoded);
    EXPECT_EQ(stored_name(decoded[0]), "twelve_bytes");
    EXPECT_EQ(decoded[0].offset, 44u);
    EXPECT_EQ(decoded[0].size, 0x01020304u);
    EXPECT_EQ(stored_name(decoded[1]), "five5");
}

TEST(datafile_format, count_is_signed_little_endian)
{
    // The top bit of the fourth byte is the sign: ff ff ff 7f gives the largest value and 00 00 00
    // 80 the smallest. The latter is written as a subtraction because 2147483648 does not fit an
    // int.
    const struct {
        const char *bytes;
        int32_t count;
    } cases[] = {
        {"\x00\x00\x00\x00", 0},
        {"\x01\x00\x00\x00", 1},
        {"\x00\x01\x00\x00", 256},
        {"\xff\xff\xff\x7f", 2147483647},
        {"\x00\x00\x00\x80", -2147483647 - 1},
        {"\xff\xff\xff\xff", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode_datafile_count(reinterpret_cast<const unsigned char *>(c.bytes)), c.count) << c.count;
}

TEST(datafile_format, names_that_would_leave_the_directory)
{
    // A leading slash or a component that is exactly ".." counts as escaping, even where the path
    // would resolve inside, as in a/../b. Dots that are merely part of a longer component, as in
    // ..a or a/..b, do not.
    const struct {
        const char *name;
        bool escapes;
    } cases[] = {
        {"/etc/passwd", true}, {"/", true},         {"..", true},   {"../x", true},  {"a/..", true},
        {"a/../b", true},      {"a/b/../..", true}, {"..a", false}, {"a..", false},  {"a/..b", false},
        {"...", false},        {"./a", false},      {"a/b", false}, {"a//b", false}, {"x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stored_name_escapes(c.name), c.escapes) << c.name;
}

namespace {

// Writes `bytes` to a file and reads its header and directory back.
struct read_back {
    directory_result header;
    directory_result entries;
    datafile_directory directory;
    // In directory order; stays empty unless both the header and the directory check succeed.
    std::vector<datafile_entry> listed;
    long damaged = -1; // the first entry whose data runs past the end
};

read_back read_datafile(const std::string &bytes)
{
    temp_dir dir;
    std::string path = dir.path + "/d.dat";
    write_file(path, bytes);
    read_back result;
    int fd = open(path.c_str(), O_RDONLY);
    result.header = read_datafile_header(fd, result.directory);
    // The check works on what the header read stored in result.directory, so it must not run after
    // a failed header.
    if (result.header.problem == directory_problem::none)
        result.entries = check_datafile_directory(result.directory);
    if (result.header.problem == directory_problem::none && result.entries.problem == directory_problem::none) {
        directory_walk walk = start_directory_walk(fd, result.directory);
        datafile_entry entry;
        while (next_entry(walk, entry, result.entries)) {
            // Only the first such entry is noted, but the walk goes on so that the list is
            // complete. The entry is appended afterwards, which makes the list's size its index
            // here.
            if (result.damaged < 0 && entry_past_end(entry, result.directory.file_length))
                result.damaged = static_cast<long>(result.listed.size());
            result.listed.push_back(entry);
        }
    }
    close(fd);
    return result;
}

} // namespace

TEST(datafile_reader, reads_what_the_layout_promises)
{
    // The directory takes 4 + 3 × 20 = 64 bytes, so "first" lies at 64 and both the empty member
    // and "x" at 67. The tail belongs to no entry: it counts towards the file's length but is not
    // damage.
    std::string bytes = datafile_bytes({{"first", "abc"}, {"twelve_bytes", ""}, {"x", "0123456789"}}) + "stale tail";
    read_back back = read_datafile(bytes);
    ASSERT_EQ(back.header.problem, directory_problem::none);
    ASSERT_EQ(back.entries.problem, directory_problem::none);
    EXPECT_EQ(back.directory.count, 3);
    EXPECT_EQ(back.directory.file_length, bytes.size());
    ASSERT_EQ(back.listed.size(), 3u);
    EXPECT_EQ(stored_name(back.listed[1]), "twelve_bytes");
    EXPECT_EQ(back.listed[2].offset, 67u);
    EXPECT_EQ(back.listed[2].size, 10u);
    EXPECT_EQ(back.damaged, -1);
}

TEST(datafile_reader, damaged_headers_and_directories)
{
    // A negative count is kept as read and lists nothing. The huge count would also reach beyond
    // 32-bit offsets, yet running past the end of this short file is the problem reported.
    const struct {
        const char *what;
        std::string bytes;
        directory_problem header;
        directory_problem entries;
        int32_t count;
    } cases[] = {
        {"empty file", "", directory_problem::short_header, directory_problem::none, 0},
        {"three bytes", std::string("\x01\0\0", 3), directory_problem::short_header, directory_problem::none, 0},
        {"no entries", std::string(4, '\0'), directory_problem::none, directory_problem::none, 0},
        {"negative count", "\xfe\xff\xff\xff", directory_problem::none, directory_problem::none, -2},
        {"directory cut short", le32(2) + entry_bytes("a", 44, 0), directory_problem::none,
         directory_problem::directory_past_end, 2},
        {"huge count", le32(0x7FFFFFFF) + entry_bytes("a", 24, 0), directory_problem::none,
         directory_problem::directory_past_end, 0x7FFFFFFF},
    };
    for (const auto &c : cases) {
        read_back back = read_datafile(c.bytes);
        EXPECT_EQ(back.header.problem, c.header) << c.what;
        EXPECT_EQ(back.entries.problem, c.entries) << c.what;
        if (c.header == directory_problem::none) {
            EXPECT_EQ(back.directory.count, c.count) << c.what;
        }
        EXPECT_TRUE(back.listed.empty()) << c.what;
    }
}

TEST(datafile_reader, directory_beyond_the_reach_of_32_bit_offsets)
{
    // A sparse file longer than 4 GiB whose directory alone would end past
    // what any offset can address.
    temp_dir dir;
    std::string path = dir.path + "/d.dat";
    // 20 × 214748365 + 4 is 4294967304, just above the limit; one entry fewer would give
    // 4294967284 and fit.
    const std::uint32_t count = 214748365; // 4 + 20 × count > 4294967295
    write_file(path, le32(count));
    // Extending keeps the count already written, because make_sparse_file does not truncate. With
    // 100 bytes to spare beyond the directory, the file's length cannot be what fails the check.
    ASSERT_TRUE(make_sparse_file(path, 4 + 20ull * count + 100));
    int fd = open(path.c_str(), O_RDONLY);
    datafile_directory directory;
    EXPECT_EQ(read_datafile_header(fd, directory).problem, directory_problem::none);
    EXPECT_EQ(check_datafile_directory(directory).problem, directory_problem::directory_too_large);
    close(fd);
}

TEST(datafile_reader, entries_whose_data_runs_past_the_end)
{
    // Each file is 4 + 2 × 20 + 6 = 50 bytes long. Entry 0 is empty and sound, so the expected
    // index is 1 or none.
    const struct {
        std::uint32_t offset;
        std::uint32_t size;
        long damaged;
    } cases[] = {
        {44, 6, -1},                   // ends exactly at the end of the file
        {50, 0, -1},                   // an empty member at the end
        {44, 7, 1},                    // one byte too many
        {51, 0, 1},                    // starts past the end
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1}, // the sum does not wrap around
    };
    for (const auto &c : cases) {
        std::string bytes = le32(2) + entry_bytes("a", 44, 0) + entry_bytes("b", c.offset, c.size) + "123456";
        read_back back = read_datafile(bytes);
        // The directory check covers the directory itself, not the members' data, so it passes
        // here even for damaged entries.
        ASSERT_EQ(back.entries.problem, directory_problem::none);
        EXPECT_EQ(back.damaged, c.damaged) << c.offset << "+" << c.size;
    }
}
