// SPDX-License-Identifier: MIT
#include "sample_bank.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Draws a fixed set of small 8-bit images in memory and hands them over as one bank, together with
// a palette to view them in. Each shape starts from blank, which settles size, hotspot and zeroed
// pixels, and is then painted pixel by pixel through set. The finished sprites are gathered in a
// list whose order becomes the image order, and their fields are copied into the bank's parallel
// arrays. Nothing depends on outside state, so each call draws the same pictures.
struct sprite {
    int32_t width;
    int32_t height;
    int32_t hotspot_x;
    int32_t hotspot_y;
    std::vector<uint8_t> pixels;
};

sprite blank(int32_t width, int32_t height, int32_t hotspot_x, int32_t hotspot_y)
{
    return {width, height, hotspot_x, hotspot_y, std::vector<uint8_t>(static_cast<size_t>(width * height), 0)};
}

// Pixels lie row by row, so x and y must already be inside the sprite. The value keeps only its
// low 8 bits.
void set(sprite &s, int32_t x, int32_t y, int value)
{
    s.pixels[static_cast<size_t>(y * s.width + x)] = static_cast<uint8_t>(value);
}

// A shaded ball: brighter towards the upper left.
sprite ball(int32_t size)
{
    sprite s = blank(size, size, size / 2, size / 2);
    const int r = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = x - r, dy = y - r;
            if (dx * dx + dy * dy <= r * r) {
                // The light sits at a quarter of the size from the top left. For size 32 that is
                // (8, 8), which gets 255, while (27, 27) near the far rim gets 255 - 722 * 100 /
                // 1024 = 185.
                const int lx = x - r / 2, ly = y - r / 2;
                set(s, x, y, 255 - (lx * lx + ly * ly) * 100 / (size * size));
            }
        }
    return s;
}

// The width must be at least 2, as the ramp divides by width - 1 to end on exactly 255.
sprite gradient(int32_t width, int32_t height)
{
    sprite s = blank(width, height, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set(s, x, y, x * 255 / (width - 1));
    return s;
}

sprite ring(int32_t size, int value)
{
    sprite s = blank(size, size, size / 2, size / 2);
    const int r = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int d = (x - r) * (x - r) + (y - r) * (y - r);
            if (d <= r * r && d >= (r - 3) * (r - 3))
                set(s, x, y, value);
        }
    return s;
}

// An arrow pointing right whose hotspot lies above and to the left of it.
sprite arrow()
{
    sprite s = blank(17, 9, -4, -8);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            if (x <= 16 - std::abs(y - 4) && (x >= 8 || (y >= 3 && y <= 5)))
                set(s, x, y, 100 + y);
    return s;
}

sprite checkerboard(int32_t size)
{
    sprite s = blank(size, size, -size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            set(s, x, y, ((x / 4 + y / 4) % 2) ? 192 : 255);
    return s;
}

sprite tile(int32_t size, int seed)
{
    sprite s = blank(size, size, seed, -seed);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            set(s, x, y, (seed * 37 + x * 11 + y * 5) % 256);
    return s;
}

} // namespace

gob_bank draw_sample_bank()
{
    std::vector<sprite> sprites = {ball(32),         gradient(40, 12),   ring(24, 7),      arrow(),
                                   checkerboard(16), blank(0, 7, 3, -3), blank(1, 1, 0, 0)};
    set(sprites.back(), 0, 0, 200);
    // The tiles measure 7 to 15 pixels a side. They are added after the 1 x 1 image has been
    // painted, because that step finds it as the last sprite.
    for (int seed = 1; seed <= 9; ++seed)
        sprites.push_back(tile(6 + seed, seed));
    sprites.push_back(ring(30, 250));

    gob_bank bank;
    make_room_for_images(bank, static_cast<int32_t>(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i) {
        bank.width[i] = sprites[i].width;
        bank.height[i] = sprites[i].height;
        bank.hotspot_x[i] = sprites[i].hotspot_x;
        bank.hotspot_y[i] = sprites[i].hotspot_y;
        bank.pixels[i] = sprites[i].pixels;
    }
    return bank;
}

sheet_palette sample_palette()
{
    sheet_palette palette;
    for (size_t n = 0; n < 256; ++n) {
        palette.rgb[3 * n] = static_cast<uint8_t>(n);
        palette.rgb[3 * n + 1] = static_cast<uint8_t>((n * 7 + 40) % 256);
        palette.rgb[3 * n + 2] = static_cast<uint8_t>(255 - n);
    }
    return palette;
}
