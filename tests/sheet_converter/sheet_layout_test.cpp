// SPDX-License-Identifier: MIT
#include "sheet_layout.h"

#include <gtest/gtest.h>

#include "sheet_test_helpers.h"

namespace {

// Images of 1 x 1 but one of the given size in the middle; the layout does not
// look at the pixels, so none are made.
gob_bank bank_of_sizes(int32_t count, int32_t width, int32_t height)
{
    // Count must be at least 1. The odd size goes to index count / 2, so 140 puts it at 70 and 3
    // puts it at 1, but 0 would index past the end of both vectors.
    gob_bank bank;
    make_room_for_images(bank, count);
    bank.width.assign(bank.width.size(), 1);
    bank.height.assign(bank.height.size(), 1);
    bank.width[static_cast<size_t>(count / 2)] = width;
    bank.height[static_cast<size_t>(count / 2)] = height;
    return bank;
}

TEST(lay_out_sheet, sizes_cells_from_the_largest_image)
{
    const sheet_layout layout = lay_out_sheet(bank_of_sizes(132, 30, 20));
    EXPECT_EQ(layout.cell_width, 32);
    EXPECT_EQ(layout.cell_height, 22);
    EXPECT_EQ(layout.columns, 12);
    EXPECT_EQ(layout.rows, 11);
    EXPECT_EQ(layout.width, 400);
    EXPECT_EQ(layout.height, 256);
    ASSERT_EQ(layout.placements.size(), 132u);
    EXPECT_EQ(layout.placements[12].index, 12);
    EXPECT_EQ(layout.placements[12].x, 0);
    EXPECT_EQ(layout.placements[12].y, 22);
    EXPECT_EQ(layout.placements[131].x, 352);
    EXPECT_EQ(layout.placements[131].y, 220);
}

TEST(lay_out_sheet, makes_the_sheet_larger_where_the_bank_needs_it)
{
    struct size_case {
        int32_t count, width, height;
        int32_t columns, rows;
        int64_t sheet_width, sheet_height;
    };
    const size_case cases[] = {
        {133, 30, 20, 12, 12, 400, 264}, // one image more than 400 x 256 holds
        {3, 398, 1, 1, 3, 400, 256},     // one column, still 400 wide
        {3, 399, 1, 1, 3, 401, 256},     // a cell wider than 400
        {3, 1, 254, 133, 1, 400, 256},   //
        {3, 1, 255, 133, 1, 400, 257},   // a cell taller than 256
        {400, 16, 16, 22, 19, 400, 342}, // a tile set
        {1, 2000, 40, 1, 1, 2002, 256},  // a wide picture
        {5461, 16382, 1, 1, 5461, 16384, 16383},
        // Rows past 16384 widen the sheet instead, to the fewest columns
        // whose rows fit: 40 rows of 402.
        {1000, 400, 400, 25, 40, 10050, 16080},
        {5462, 8190, 1, 2, 2731, 16384, 8193},
    };
    for (const size_case &c : cases) {
        const sheet_layout layout = lay_out_sheet(bank_of_sizes(c.count, c.width, c.height));
        const std::string name =
            std::to_string(c.count) + " with " + std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(layout.columns, c.columns) << name;
        EXPECT_EQ(layout.rows, c.rows) << name;
        EXPECT_EQ(layout.width, c.sheet_width) << name;
        EXPECT_EQ(layout.height, c.sheet_height) << name;
        EXPECT_EQ(sheet_layout_fault(layout), "") << name;
        ASSERT_EQ(layout.placements.size(), static_cast<size_t>(c.count)) << name;
        const sheet_placement &last = layout.placements.back();
        EXPECT_EQ(last.x, (c.count - 1) % c.columns * (c.width + 2)) << name;
        EXPECT_EQ(last.y, (c.count - 1) / c.columns * (c.height + 2)) << name;
    }
}

TEST(lay_out_sheet, refuses_a_sheet_past_the_largest_and_names_its_size)
{
    struct size_case {
        int32_t count, width, height;
        std::string fault;
    };
    const size_case cases[] = {
        {1, 16383, 1, "the sheet would be 16385 x 256 pixels, more than 16384 x 16384"},
        {5462, 16382, 1, "the sheet would be 16384 x 16386 pixels, more than 16384 x 16384"},
        {32767, 32767, 32767, "the sheet would be 32769 x 1073741823 pixels, more than 16384 x 16384"},
        // Widened to the 205 columns its 160 rows need, it would be 20910 wide.
        {32767, 100, 100, "the sheet would be 400 x 1114146 pixels, more than 16384 x 16384"},
    };
    for (const size_case &c : cases) {
        const sheet_layout layout = lay_out_sheet(bank_of_sizes(c.count, c.width, c.height));
        EXPECT_EQ(sheet_layout_fault(layout), c.fault);
        EXPECT_TRUE(layout.placements.empty());
    }
    EXPECT_EQ(explain_sheet_layout(lay_out_sheet(bank_of_sizes(5462, 16382, 1))),
              "the cells are 16384 x 3, the largest width 16382 (image 2732) and height 1 (image 1) plus 2, in 1 "
              "column and 5462 rows");
}

TEST(lay_out_sheet, gives_an_empty_bank_small_cells_and_no_placements)
{
    for (int32_t count : {0, -5}) {
        gob_bank bank;
        make_room_for_images(bank, count);
        const sheet_layout layout = lay_out_sheet(bank);
        EXPECT_EQ(layout.cell_width, 2);
        EXPECT_EQ(layout.cell_height, 2);
        EXPECT_EQ(layout.columns, 200);
        EXPECT_EQ(layout.rows, 0);
        EXPECT_EQ(layout.width, 400);
        EXPECT_EQ(layout.height, 256);
        EXPECT_TRUE(layout.placements.empty());
    }
}

TEST(draw_sheet_images, copies_every_byte_into_its_cell)
{
    const gob_bank bank = make_bank({{2, 2, 0, 0, {0, 5, 6, 0}}, {0, 3, 0, 0, {}}, {1, 1, 0, 0, {255}}});
    const sheet_layout layout = lay_out_sheet(bank);
    ASSERT_EQ(layout.placements.size(), 3u);
    sheet_canvas canvas;
    canvas.bytes[1] = 99; // zero pixels are drawn too
    draw_sheet_images(bank, layout, canvas);
    std::vector<uint8_t> expected(sheet_canvas_size, 0);
    expected[1] = 5;
    expected[400] = 6;
    expected[8] = 255; // the cells are 4 x 5, so the third starts at column 8
    EXPECT_EQ(canvas.bytes, expected);
}

TEST(draw_sheet_images, draws_on_a_canvas_of_the_layout_s_size)
{
    // One image wider than 400: the rows are 403 bytes apart.
    const gob_bank bank = make_bank({{401, 2, 0, 0, std::vector<uint8_t>(802, 7)}, {1, 1, 0, 0, {9}}});
    const sheet_layout layout = lay_out_sheet(bank);
    sheet_canvas canvas;
    draw_sheet_images(bank, layout, canvas);
    ASSERT_EQ(canvas.width, 403);
    ASSERT_EQ(canvas.height, 256);
    ASSERT_EQ(canvas.bytes.size(), 403u * 256u);
    EXPECT_EQ(canvas.bytes[400], 7);
    EXPECT_EQ(canvas.bytes[401], 0);
    EXPECT_EQ(canvas.bytes[403 + 400], 7);
    EXPECT_EQ(canvas.bytes[403 * 2], 0);
    EXPECT_EQ(canvas.bytes[403 * 4], 9); // the second image's cell starts at row 4
}

} // namespace
