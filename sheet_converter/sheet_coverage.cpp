// SPDX-License-Identifier: MIT
#include "sheet_coverage.h"

#include <algorithm>

namespace {

// An image's rectangle on the sheet: columns x0 to x1 and rows y0 to y1,
// each end excluded.
struct image_rectangle {
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = 0;
    int64_t y1 = 0;
    int32_t index = 0;
};

// The rectangles of the images that take any pixel, in image order.
std::vector<image_rectangle> cut_rectangles(const gob_bank &bank, const std::vector<sheet_placement> &cuts)
{
    std::vector<image_rectangle> rectangles;
    for (const sheet_placement &cut : cuts) {
        if (cut.index < 0 || cut.index >= bank.num_images)
            continue;
        const size_t i = static_cast<size_t>(cut.index);
        if (bank.width[i] <= 0 || bank.height[i] <= 0)
            continue;
        rectangles.push_back(
            {cut.x, cut.y, int64_t{cut.x} + bank.width[i], int64_t{cut.y} + bank.height[i], cut.index});
    }
    return rectangles;
}

std::string place_name(int64_t x, int64_t y)
{
    return std::to_string(x) + ", " + std::to_string(y);
}

} // namespace

std::string find_stray_pixels(const sheet_canvas &canvas, const std::vector<bool> *missing, const gob_bank &bank,
                              const std::vector<sheet_placement> &cuts)
{
    const int64_t width = canvas.width;
    const int64_t height = canvas.height;
    std::vector<bool> taken(sheet_pixel_count(canvas), false);
    for (const image_rectangle &r : cut_rectangles(bank, cuts)) {
        // The reader cuts only rectangles that lie on the canvas; these are
        // clipped all the same.
        const int64_t x0 = std::max<int64_t>(r.x0, 0);
        const int64_t x1 = std::min(r.x1, width);
        for (int64_t y = std::max<int64_t>(r.y0, 0); y < std::min(r.y1, height) && x0 < x1; ++y)
            std::fill(taken.begin() + y * width + x0, taken.begin() + y * width + x1, true);
    }
    uint64_t count = 0;
    size_t first = 0;
    for (size_t p = 0; p < taken.size(); ++p) {
        if (taken[p] || (canvas.bytes[p] == 0 && (missing == nullptr || !(*missing)[p])))
            continue;
        if (count++ == 0)
            first = p;
    }
    if (count == 0)
        return {};
    const size_t w = static_cast<size_t>(width);
    return std::to_string(count) + (count == 1 ? " pixel not of index 0 lies" : " pixels not of index 0 lie") +
           " outside every image's rectangle, the first at " +
           place_name(static_cast<int64_t>(first % w), static_cast<int64_t>(first / w)) +
           "; a sprite moved or added needs its record in the description";
}

std::vector<std::string> find_overlapping_images(const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                                                 size_t shown, uint64_t &more)
{
    std::vector<image_rectangle> rectangles = cut_rectangles(bank, cuts);
    std::stable_sort(rectangles.begin(), rectangles.end(),
                     [](const image_rectangle &a, const image_rectangle &b) { return a.y0 < b.y0; });
    // Down the sheet, each rectangle against those above it that reach
    // its top row.
    std::vector<image_rectangle> open;
    std::vector<std::string> lines;
    more = 0;
    for (const image_rectangle &r : rectangles) {
        open.erase(std::remove_if(open.begin(), open.end(), [&r](const image_rectangle &o) { return o.y1 <= r.y0; }),
                   open.end());
        for (const image_rectangle &o : open) {
            const int64_t x0 = std::max(o.x0, r.x0);
            const int64_t x1 = std::min(o.x1, r.x1);
            if (x0 >= x1)
                continue;
            if (lines.size() == shown) {
                ++more;
                continue;
            }
            const int64_t y1 = std::min(o.y1, r.y1);
            lines.push_back("the rectangles of images " + std::to_string(std::min(o.index, r.index) + 1) + " and " +
                            std::to_string(std::max(o.index, r.index) + 1) + " overlap: they share " +
                            std::to_string(x1 - x0) + " x " + std::to_string(y1 - r.y0) + " pixels at " +
                            place_name(x0, r.y0));
        }
        open.push_back(r);
    }
    return lines;
}
