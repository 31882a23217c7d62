// SPDX-License-Identifier: MIT
#include "gob_bank.h"

#include <gtest/gtest.h>

#include "sheet_test_helpers.h"
#include "stream_handle.h"

namespace {

// Checks the bank file format in both directions: a 16-bit image count, a table of 32-bit offsets
// from the start of the file, then records of width, height and hotspot followed by one byte per
// pixel, with the low byte of each number first. The tests turn banks into bytes with
// gob_file_bytes and bytes into banks with read_gob_bytes. Several compare against bytes written
// out by hand, since a round trip alone would not notice a mistake that reader and writer share.
// The rest cover the pixel limit, damaged files and a full disk.
const gob_bank one_image = make_bank({{3, 2, -1, 5, {1, 2, 3, 4, 5, 6}}});
// Count 1, offset 6 (2 bytes of count and 4 of table), size 3 x 2, hotspot -1 (0xFFFF) and 5, then
// six pixels: 2 + 4 + 8 + 6 = 20 bytes.
const std::string one_image_file =
    bytes_of({0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x05, 0x00, 1, 2, 3, 4, 5, 6});

TEST(write_gob, stores_one_image_as_the_twenty_byte_example)
{
    EXPECT_EQ(gob_file_bytes(one_image), one_image_file);
}

TEST(write_gob, puts_records_directly_after_the_table)
{
    const gob_bank bank = make_bank({{3, 2, 0, 0, {}}, {1, 1, 0, 0, {}}});
    const std::string file = gob_file_bytes(bank);
    // The count and two offsets take 10 bytes, the first record 8 + 6 = 14 and the second 8 + 1 =
    // 9. The second record therefore starts at 24 and the file ends at 33.
    ASSERT_EQ(file.size(), 33u);
    EXPECT_EQ(file.substr(2, 8), bytes_of({10, 0, 0, 0, 24, 0, 0, 0}));
}

TEST(write_gob, stores_an_empty_bank_as_its_count)
{
    EXPECT_EQ(gob_file_bytes(make_bank({})), bytes_of({0, 0}));
    gob_bank bank;
    ASSERT_EQ(read_gob_bytes(bytes_of({0, 0}), bank).status, sheet_status::ok);
    EXPECT_EQ(bank.num_images, 0);
    EXPECT_TRUE(bank.width.empty());
    EXPECT_TRUE(bank.pixels.empty());
}

TEST(read_gob, reads_back_what_write_gob_stored)
{
    gob_bank bank;
    ASSERT_EQ(read_gob_bytes(one_image_file, bank).status, sheet_status::ok);
    expect_same_bank(one_image, bank);
    EXPECT_EQ(bank.hotspot_x[0], -1);

    // Extreme 16-bit values and empty images survive a round trip.
    const gob_bank edges = make_bank({{0, 5, -32768, 32767, {}}, {4, 0, 0, -1, {}}, {2, 3, 7, 7, {}}});
    const std::string file = gob_file_bytes(edges);
    // The first two images have a zero side, so they store a header and no pixels; only the 2 x 3
    // image adds its 6 bytes.
    EXPECT_EQ(file.size(), 2u + 3 * 4 + 8 + 8 + 8 + 6);
    gob_bank again;
    ASSERT_EQ(read_gob_bytes(file, again).status, sheet_status::ok);
    expect_same_bank(edges, again);
    EXPECT_EQ(gob_file_bytes(again), file);
}

// The reader must follow each offset rather than assume that records come in image order, and must
// accept bytes that belong to no record.
TEST(read_gob, finds_records_through_the_offset_table)
{
    // Two records in reverse order with a gap between them and bytes after the last.
    // clang-format off
    const std::string file = bytes_of({2, 0, 23, 0, 0, 0, 10, 0, 0, 0,
                                       1, 0, 1, 0, 9, 0, 8, 0, 77,      // image 2 at 10
                                       0xEE, 0xEE, 0xEE, 0xEE,          // gap
                                       2, 0, 1, 0, 0xFE, 0xFF, 3, 0, 5, 6, // image 1 at 23
                                       0xAA, 0xBB});
    // clang-format on
    gob_bank bank;
    ASSERT_EQ(read_gob_bytes(file, bank).status, sheet_status::ok);
    expect_same_bank(make_bank({{2, 1, -2, 3, {5, 6}}, {1, 1, 9, 8, {77}}}), bank);
    // Stored again, the records are contiguous and in image order.
    // clang-format off
    EXPECT_EQ(gob_file_bytes(bank), bytes_of({2, 0, 10, 0, 0, 0, 20, 0, 0, 0, 2, 0, 1, 0, 0xFE, 0xFF, 3, 0, 5, 6,
                                              1, 0, 1, 0, 9, 0, 8, 0, 77}));
    // clang-format on
}

TEST(read_gob, sizes_the_whole_bank_before_copying_pixels)
{
    // Three images share one 2 x 2 record: 12 bytes of pixels from a 26-byte file.
    const std::string file =
        bytes_of({3, 0, 14, 0, 0, 0, 14, 0, 0, 0, 14, 0, 0, 0, 2, 0, 2, 0, 7, 0, 0xF8, 0xFF, 1, 2, 3, 4});
    gob_bank bank;
    // The last argument limits the bytes of pixels in the whole bank, with shared records counted
    // once per image: 3 x 4 = 12, and a total equal to the limit is accepted.
    ASSERT_EQ(read_gob_bytes(file, bank, 12).status, sheet_status::ok);
    const test_image shared{2, 2, 7, -8, {1, 2, 3, 4}};
    expect_same_bank(make_bank({shared, shared, shared}), bank);

    gob_bank limited;
    const sheet_result result = read_gob_bytes(file, limited, 11);
    EXPECT_EQ(result.status, sheet_status::too_large);
    EXPECT_EQ(result.reason, "its images hold 12 bytes of pixels");
    // Over the limit, the sizes and hotspots are still filled in, but each image's pixels stay
    // empty.
    EXPECT_EQ(limited.width, bank.width);
    EXPECT_EQ(limited.height, bank.height);
    EXPECT_EQ(limited.hotspot_y, bank.hotspot_y);
    EXPECT_EQ(limited.pixels, std::vector<std::vector<uint8_t>>(3));

    // A damaged record after the limit is passed is still reported as damage.
    std::string damaged = file;
    // Byte 10 is the low byte of the third offset (2 + 2 * 4), and 99 lies past the 26-byte file.
    // The first image's 4 bytes already exceed the limit of 0, so the reader must go on checking
    // to find this.
    damaged[10] = 99;
    EXPECT_EQ(read_gob_bytes(damaged, limited, 0).status, sheet_status::bad_input);
}

TEST(read_gob, keeps_a_negative_count_without_images)
{
    gob_bank bank;
    ASSERT_EQ(read_gob_bytes(bytes_of({0x00, 0x80}), bank).status, sheet_status::ok);
    // The count is signed: 0x8000 reads as -32768. It has neither table nor records, yet is
    // written back unchanged.
    EXPECT_EQ(bank.num_images, -32768);
    EXPECT_TRUE(bank.width.empty());
    EXPECT_EQ(gob_file_bytes(bank), bytes_of({0x00, 0x80}));
}

struct damaged_gob {
    const char *what;
    std::string bytes;
    // Compared in full, so a change to the reader's wording needs a change here too.
    const char *reason;
};

TEST(read_gob, refuses_damaged_files)
{
    const damaged_gob cases[] = {
        {"empty", "", "the file is shorter than 2 bytes"},
        {"one byte", bytes_of({1}), "the file is shorter than 2 bytes"},
        {"table cut", bytes_of({2, 0, 10, 0, 0, 0, 20, 0, 0}),
         "the offset table of 2 images reaches past the end of the file"},
        {"offset past the end", bytes_of({1, 0, 0xFF, 0xFF, 0xFF, 0xFF}), "image 1 reaches past the end of the file"},
        {"record header cut", bytes_of({1, 0, 6, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}),
         "image 1 reaches past the end of the file"},
        {"pixels cut", one_image_file.substr(0, 19), "image 1 reaches past the end of the file"},
        {"negative width", bytes_of({1, 0, 6, 0, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0}),
         "image 1 has a negative size, -1 x 1"},
        {"negative height", bytes_of({1, 0, 6, 0, 0, 0, 1, 0, 0x00, 0x80, 0, 0, 0, 0}),
         "image 1 has a negative size, 1 x -32768"},
        // Width x height would wrap a 32-bit product.
        {"huge record", bytes_of({1, 0, 6, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0, 0, 1}),
         "image 1 reaches past the end of the file"},
        {"second image bad", bytes_of({2, 0, 10, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "image 2 reaches past the end of the file"},
    };
    for (const damaged_gob &c : cases) {
        gob_bank bank;
        sheet_result result = read_gob_bytes(c.bytes, bank);
        EXPECT_EQ(result.status, sheet_status::bad_input) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
    }
}

TEST(write_gob, reports_a_failed_write)
{
    const gob_bank bank = make_bank({{300, 300, 0, 0, {}}});
    stream_handle full = open_file("/dev/full", "wb");
    ASSERT_TRUE(full);
    sheet_result result = write_gob(full.get(), bank);
    // Output to a stream is buffered, so the error may show up in write_gob or only when closing
    // flushes the rest; either way it must end as write_failed.
    if (result.status == sheet_status::ok)
        result = close_written_file(full);
    EXPECT_EQ(result.status, sheet_status::write_failed);
    EXPECT_EQ(result.reason, "No space left on device");
}

} // namespace
