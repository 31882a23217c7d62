// SPDX-License-Identifier: MIT
#include "sheet_layout.h"

#include <algorithm>
#include <string>

// Arranges a bank's images in a grid of equal cells, copies them onto the canvas and puts into
// words how well they fit. The layout is computed first, and its placements then serve both the
// drawing and the count of images left over. Images beyond the last cell simply get no placement,
// so a bank that is too large shows up as a shorter list and not as an error.
sheet_layout lay_out_sheet(const gob_bank &bank)
{
    // Maxima start from 0, so an empty bank still gets 2 x 2 cells and no
    // division is by zero.
    sheet_layout layout;
    int32_t widest = 0;
    int32_t tallest = 0;
    for (int32_t i = 0; i < bank.num_images; ++i) {
        // Strictly greater, so among images of equal width the first one is named.
        if (bank.width[static_cast<size_t>(i)] > widest) {
            widest = bank.width[static_cast<size_t>(i)];
            layout.widest_image = i;
        }
        if (bank.height[static_cast<size_t>(i)] > tallest) {
            tallest = bank.height[static_cast<size_t>(i)];
            layout.tallest_image = i;
        }
    }
    layout.cell_width = 2 + widest;
    layout.cell_height = 2 + tallest;
    layout.columns = sheet_width / layout.cell_width;
    layout.rows = sheet_height / layout.cell_height;
    const int64_t cells = static_cast<int64_t>(layout.columns) * layout.rows;
    // With a largest image of 32 x 32 the cells are 34 x 34, giving 11 columns and 7 rows; index
    // 12 lands in column 1 of row 1, at 34, 34. If a cell is wider than the sheet there are 0
    // columns and 0 cells, so the loop ends before it can divide by zero.
    for (int32_t i = 0; i < bank.num_images && i < cells; ++i)
        layout.placements.push_back(
            {i, i % layout.columns * layout.cell_width, i / layout.columns * layout.cell_height});
    return layout;
}

void draw_sheet_images(const gob_bank &bank, const std::vector<sheet_placement> &placements, sheet_canvas &canvas)
{
    for (const sheet_placement &place : placements) {
        const size_t i = static_cast<size_t>(place.index);
        const int32_t width = bank.width[i];
        // An image of width 0 has no pixels to point at, so its rows are skipped even when its
        // height is not 0.
        for (int32_t row = 0; row < bank.height[i] && width > 0; ++row) {
            const uint8_t *from = &bank.pixels[i][static_cast<size_t>(row) * static_cast<size_t>(width)];
            std::copy(from, from + width, canvas.bytes.begin() + (place.y + row) * sheet_width + place.x);
        }
    }
}

std::string count_images_left_off(const gob_bank &bank, const sheet_layout &layout)
{
    const int64_t left_off = int64_t{bank.num_images} - static_cast<int64_t>(layout.placements.size());
    if (left_off <= 0)
        return {};
    return std::to_string(left_off) + " of " + std::to_string(bank.num_images) +
           " images do not fit on the 400 x 256 sheet";
}

// The size and, where an image has it, which image.
static std::string largest(int32_t size, int32_t image)
{
    return std::to_string(size) + (image < 0 ? "" : " (image " + std::to_string(image + 1) + ")");
}

std::string explain_sheet_layout(const sheet_layout &layout)
{
    // Taking the 2 pixels off again recovers the largest image size from the cell size.
    const std::string cells = "the cells are " + std::to_string(layout.cell_width) + " x " +
                              std::to_string(layout.cell_height) + ", the largest width " +
                              largest(layout.cell_width - 2, layout.widest_image) + " and height " +
                              largest(layout.cell_height - 2, layout.tallest_image) + " plus 2; ";
    if (layout.columns == 0)
        return cells + "a cell is wider than the 400 pixels of the sheet";
    if (layout.rows == 0)
        return cells + "a cell is taller than the 256 pixels of the sheet";
    return cells + std::to_string(layout.columns) + " x " + std::to_string(layout.rows) + " = " +
           std::to_string(static_cast<int64_t>(layout.columns) * layout.rows) + " of them fit";
}
