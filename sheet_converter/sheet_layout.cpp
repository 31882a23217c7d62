// SPDX-License-Identifier: MIT
#include "sheet_layout.h"

#include <algorithm>

sheet_layout lay_out_sheet(const gob_bank &bank)
{
    // Maxima start from 0, so an empty bank still gets 2 x 2 cells and no
    // division is by zero.
    int32_t widest = 0;
    int32_t tallest = 0;
    for (int32_t i = 0; i < bank.num_images; ++i) {
        widest = std::max(widest, bank.width[static_cast<size_t>(i)]);
        tallest = std::max(tallest, bank.height[static_cast<size_t>(i)]);
    }
    sheet_layout layout;
    layout.cell_width = 2 + widest;
    layout.cell_height = 2 + tallest;
    layout.columns = sheet_width / layout.cell_width;
    layout.rows = sheet_height / layout.cell_height;
    const int64_t cells = static_cast<int64_t>(layout.columns) * layout.rows;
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
        for (int32_t row = 0; row < bank.height[i] && width > 0; ++row) {
            const uint8_t *from = &bank.pixels[i][static_cast<size_t>(row) * static_cast<size_t>(width)];
            std::copy(from, from + width,
                      canvas.bytes.begin() + (place.y + row) * sheet_width + place.x);
        }
    }
}
