// SPDX-License-Identifier: MIT
#include "sheet_layout.h"

#include <algorithm>
#include <string>

sheet_layout lay_out_sheet(const gob_bank &bank)
{
    // Maxima start from 0, so an empty bank still gets 2 x 2 cells and no
    // division is by zero.
    sheet_layout layout;
    int32_t widest = 0;
    int32_t tallest = 0;
    for (int32_t i = 0; i < bank.num_images; ++i) {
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
    layout.width = std::max(sheet_width, layout.cell_width);
    layout.columns = static_cast<int32_t>(layout.width / layout.cell_width);
    const int32_t images = std::max(bank.num_images, int32_t{0});
    layout.rows = (images + layout.columns - 1) / layout.columns;
    layout.height = std::max(int64_t{sheet_height}, int64_t{layout.rows} * layout.cell_height);
    // Rows past the longest side: the sheet widens, by whole cells, until
    // the rows fit, where a sheet of cells that fit can hold them.
    const int32_t most_rows = sheet_max_side / layout.cell_height;
    if (layout.height > sheet_max_side && most_rows > 0 && layout.cell_width <= sheet_max_side) {
        const int32_t columns = (images + most_rows - 1) / most_rows;
        if (int64_t{columns} * layout.cell_width <= sheet_max_side) {
            layout.columns = columns;
            layout.width = std::max(int64_t{sheet_width}, int64_t{columns} * layout.cell_width);
            layout.rows = (images + columns - 1) / columns;
            layout.height = std::max(int64_t{sheet_height}, int64_t{layout.rows} * layout.cell_height);
        }
    }
    if (!sheet_layout_fault(layout).empty())
        return layout;
    for (int32_t i = 0; i < images; ++i)
        layout.placements.push_back(
            {i, i % layout.columns * layout.cell_width, i / layout.columns * layout.cell_height});
    return layout;
}

std::string sheet_size_name(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string sheet_layout_fault(const sheet_layout &layout)
{
    if (layout.width <= sheet_max_side && layout.height <= sheet_max_side)
        return {};
    return "the sheet would be " + sheet_size_name(layout.width, layout.height) + " pixels, more than " +
           sheet_size_name(sheet_max_side, sheet_max_side);
}

void draw_sheet_images(const gob_bank &bank, const sheet_layout &layout, sheet_canvas &canvas)
{
    resize_sheet_canvas(canvas, static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height));
    const size_t stride = static_cast<size_t>(canvas.width);
    for (const sheet_placement &place : layout.placements) {
        const size_t i = static_cast<size_t>(place.index);
        const int32_t width = bank.width[i];
        for (int32_t row = 0; row < bank.height[i] && width > 0; ++row) {
            const uint8_t *from = &bank.pixels[i][static_cast<size_t>(row) * static_cast<size_t>(width)];
            const size_t to = static_cast<size_t>(place.y + row) * stride + static_cast<size_t>(place.x);
            std::copy(from, from + width, canvas.bytes.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
}

// The size and, where an image has it, which image.
static std::string largest(int32_t size, int32_t image)
{
    return std::to_string(size) + (image < 0 ? "" : " (image " + std::to_string(image + 1) + ")");
}

static std::string counted(int64_t count, const char *what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string explain_sheet_layout(const sheet_layout &layout)
{
    return "the cells are " + sheet_size_name(layout.cell_width, layout.cell_height) + ", the largest width " +
           largest(layout.cell_width - 2, layout.widest_image) + " and height " +
           largest(layout.cell_height - 2, layout.tallest_image) + " plus 2, in " + counted(layout.columns, "column") +
           " and " + counted(layout.rows, "row");
}
