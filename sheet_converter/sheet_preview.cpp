// SPDX-License-Identifier: MIT
#include "sheet_preview.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::array<uint8_t, 3> outline = {255, 0, 255};
constexpr std::array<uint8_t, 3> digit_ink = {255, 255, 255};
constexpr std::array<uint8_t, 3> digit_ground = {0, 0, 0};
constexpr std::array<uint8_t, 3> hotspot_mark = {255, 255, 0};

// Digits of 3 x 5 pixels, a row to each 3 bits, the top row first.
constexpr std::array<std::array<uint8_t, 5>, 10> digits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

void put(sheet_preview &preview, int64_t x, int64_t y, const std::array<uint8_t, 3> &colour)
{
    if (x < 0 || y < 0 || x >= preview.width || y >= preview.height)
        return;
    std::copy(colour.begin(), colour.end(),
              preview.rgb.begin() + static_cast<std::ptrdiff_t>(3 * (y * preview.width + x)));
}

void draw_outline(sheet_preview &preview, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    for (int64_t x = left; x <= right; ++x) {
        put(preview, x, top, outline);
        put(preview, x, bottom, outline);
    }
    for (int64_t y = top; y <= bottom; ++y) {
        put(preview, left, y, outline);
        put(preview, right, y, outline);
    }
}

// The number with its top-left corner at x, y, on a ground one pixel wider
// all round.
void draw_number(sheet_preview &preview, int64_t x, int64_t y, int32_t number)
{
    const std::string text = std::to_string(number);
    const int64_t width = 4 * static_cast<int64_t>(text.size()) + 1;
    for (int64_t r = 0; r < 7; ++r)
        for (int64_t k = 0; k < width; ++k)
            put(preview, x + k, y + r, digit_ground);
    for (size_t i = 0; i < text.size(); ++i) {
        const std::array<uint8_t, 5> &glyph = digits[static_cast<size_t>(text[i] - '0')];
        for (int64_t r = 0; r < 5; ++r)
            for (int64_t k = 0; k < 3; ++k)
                if (glyph[static_cast<size_t>(r)] & (4 >> k))
                    put(preview, x + 1 + 4 * static_cast<int64_t>(i) + k, y + 1 + r, digit_ink);
    }
}

void draw_hotspot(sheet_preview &preview, int64_t x, int64_t y)
{
    for (int64_t d = -3; d <= 3; ++d) {
        put(preview, x + d, y, hotspot_mark);
        put(preview, x, y + d, hotspot_mark);
    }
}

} // namespace

sheet_preview draw_sheet_preview(const sheet_colour_picture &picture, const gob_bank &bank,
                                 const std::vector<sheet_placement> &cuts)
{
    sheet_preview preview;
    const int32_t side = std::max(picture.indices.width, picture.indices.height);
    preview.scale = side <= 2048 / 3 ? 3 : side <= 4096 / 2 ? 2 : 1;
    const int64_t s = preview.scale;
    preview.width = static_cast<int32_t>(picture.indices.width * s);
    preview.height = static_cast<int32_t>(picture.indices.height * s);
    preview.rgb.assign(3 * static_cast<size_t>(preview.width) * static_cast<size_t>(preview.height), 0);
    for (int64_t y = 0; y < preview.height; ++y)
        for (int64_t x = 0; x < preview.width; ++x) {
            const uint32_t colour = pixel_colour(picture, static_cast<size_t>((y / s) * picture.indices.width + x / s));
            uint8_t *to = &preview.rgb[3 * static_cast<size_t>(y * preview.width + x)];
            to[0] = static_cast<uint8_t>(colour >> 16);
            to[1] = static_cast<uint8_t>(colour >> 8);
            to[2] = static_cast<uint8_t>(colour);
        }
    for (const sheet_placement &cut : cuts) {
        if (cut.index < 0 || cut.index >= bank.num_images)
            continue;
        const size_t i = static_cast<size_t>(cut.index);
        const int64_t left = int64_t{cut.x} * s - 1;
        const int64_t top = int64_t{cut.y} * s - 1;
        draw_outline(preview, left, top, left + int64_t{bank.width[i]} * s + 1, top + int64_t{bank.height[i]} * s + 1);
        draw_hotspot(preview, (int64_t{cut.x} + bank.hotspot_x[i]) * s + s / 2,
                     (int64_t{cut.y} + bank.hotspot_y[i]) * s + s / 2);
        // The number last, so that it stays legible.
        draw_number(preview, left + 1, top + 1, cut.index + 1);
    }
    return preview;
}
