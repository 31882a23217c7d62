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
    // A cell is the largest width and height plus 2, here 32 x 22. Only whole cells count: 400 /
    // 32 gives 12 columns and 256 / 22 gives 11 rows, so 132 of the 140 images get a place. Index
    // 131 is column 11 of row 10, at 11 * 32 = 352 and 10 * 22 = 220.
    const sheet_layout layout = lay_out_sheet(bank_of_sizes(140, 30, 20));
    EXPECT_EQ(layout.cell_width, 32);
    EXPECT_EQ(layout.cell_height, 22);
    EXPECT_EQ(layout.columns, 12);
    EXPECT_EQ(layout.rows, 11);
    ASSERT_EQ(layout.placements.size(), 132u);
    EXPECT_EQ(layout.placements[12].index, 12);
    EXPECT_EQ(layout.placements[12].x, 0);
    EXPECT_EQ(layout.placements[12].y, 22);
    EXPECT_EQ(layout.placements[131].x, 352);
    EXPECT_EQ(layout.placements[131].y, 220);
}

TEST(lay_out_sheet, places_nothing_when_one_cell_does_not_fit)
{
    struct size_case {
        int32_t width, height, columns, rows;
        size_t placed;
    };
    // The pairs sit on both sides of the limit: 398 + 2 just fills the 400 columns and 399 + 2
    // does not, and likewise 254 and 255 against 256 rows. The other direction is still counted,
    // so 399 x 1 reports 256 / 3 = 85 rows beside its 0 columns.
    const size_case cases[] = {
        {398, 1, 1, 85, 3}, {399, 1, 0, 85, 0}, {1, 254, 133, 1, 3}, {1, 255, 133, 0, 0}, {32767, 32767, 0, 0, 0},
    };
    for (const size_case &c : cases) {
        const sheet_layout layout = lay_out_sheet(bank_of_sizes(3, c.width, c.height));
        EXPECT_EQ(layout.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(layout.rows, c.rows) << c.width << " x " << c.height;
        EXPECT_EQ(layout.placements.size(), c.placed) << c.width << " x " << c.height;
    }
}

TEST(count_images_left_off, says_how_many_images_have_no_place)
{
    EXPECT_EQ(count_images_left_off(bank_of_sizes(140, 30, 20), lay_out_sheet(bank_of_sizes(140, 30, 20))),
              "8 of 140 images do not fit on the 400 x 256 sheet");
    EXPECT_EQ(count_images_left_off(bank_of_sizes(3, 399, 1), lay_out_sheet(bank_of_sizes(3, 399, 1))),
              "3 of 3 images do not fit on the 400 x 256 sheet");
    // 132 images fill the 12 x 11 cells exactly, and then the message is empty rather than one
    // about 0 images.
    EXPECT_EQ(count_images_left_off(bank_of_sizes(132, 30, 20), lay_out_sheet(bank_of_sizes(132, 30, 20))), "");
}

TEST(lay_out_sheet, gives_an_empty_bank_small_cells_and_no_placements)
{
    // A negative count gives the same layout as 0. With nothing to measure, a cell is just the 2
    // extra pixels each way, hence 200 x 128 cells.
    for (int32_t count : {0, -5}) {
        gob_bank bank;
        make_room_for_images(bank, count);
        const sheet_layout layout = lay_out_sheet(bank);
        EXPECT_EQ(layout.cell_width, 2);
        EXPECT_EQ(layout.cell_height, 2);
        EXPECT_EQ(layout.columns, 200);
        EXPECT_EQ(layout.rows, 128);
        EXPECT_TRUE(layout.placements.empty());
    }
}

TEST(draw_sheet_images, copies_every_byte_into_its_cell)
{
    // The middle image has no pixels but still takes a cell, and its height of 3 sets the cell
    // height.
    const gob_bank bank = make_bank({{2, 2, 0, 0, {0, 5, 6, 0}}, {0, 3, 0, 0, {}}, {1, 1, 0, 0, {255}}});
    const sheet_layout layout = lay_out_sheet(bank);
    ASSERT_EQ(layout.placements.size(), 3u);
    sheet_canvas canvas;
    canvas.bytes[1] = 99; // zero pixels are drawn too
    draw_sheet_images(bank, layout.placements, canvas);
    std::vector<uint8_t> expected(sheet_canvas_size, 0);
    expected[1] = 5;
    // The second row of the first image lands one canvas row, 400 bytes, further on.
    expected[400] = 6;
    expected[8] = 255; // the cells are 4 x 5, so the third starts at column 8
    EXPECT_EQ(canvas.bytes, expected);
}

} // namespace
