// SPDX-License-Identifier: MIT
#include "palette_mapping.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

uint32_t colour_at(const uint8_t *rgb)
{
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// Each entry as colour << 8 | index, sorted, so that the first entry of a
// colour holds its lowest index.
std::vector<uint32_t> sorted_entries(const sheet_palette &palette)
{
    std::vector<uint32_t> entries;
    for (uint32_t n = 0; n < 256; ++n)
        entries.push_back(colour_at(&palette.rgb[3 * n]) << 8 | n);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The lowest index of the colour, or -1.
int lowest_index(const std::vector<uint32_t> &entries, uint32_t colour)
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), colour << 8);
    if (found == entries.end() || *found >> 8 != colour)
        return -1;
    return static_cast<int>(*found & 0xff);
}

} // namespace

void map_to_palette(const sheet_colour_picture &picture, const sheet_palette &palette, palette_mapping &mapping)
{
    const std::vector<uint32_t> entries = sorted_entries(palette);
    mapping.canvas.bytes.resize(sheet_canvas_size);
    mapping.missing.resize(sheet_canvas_size);
    // An indexed picture has at most 256 colours: map each once.
    std::array<int, 256> own_index_maps_to{};
    if (picture.indexed)
        for (size_t own = 0; own < 256; ++own) {
            const uint32_t colour = colour_at(&picture.palette.rgb[3 * own]);
            own_index_maps_to[own] = colour_at(&palette.rgb[3 * own]) == colour ? static_cast<int>(own)
                                                                                : lowest_index(entries, colour);
        }
    for (size_t p = 0; p < sheet_canvas_size; ++p) {
        int index = picture.indexed ? own_index_maps_to[picture.indices.bytes[p]]
                                    : lowest_index(entries, colour_at(&picture.rgb[3 * p]));
        // A pixel that shows nothing is the sheet's background; one that
        // shows its colour only in part has none that the palette holds.
        if (!picture.alpha.empty() && picture.alpha[p] != 255)
            index = picture.alpha[p] == 0 ? 0 : -1;
        mapping.missing[p] = index < 0 ? 1 : 0;
        mapping.canvas.bytes[p] = static_cast<uint8_t>(index < 0 ? 0 : index);
    }
}

sheet_result check_cut_colours(const sheet_colour_picture &picture, const palette_mapping &mapping,
                               const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                               const std::string &palette_name)
{
    for (const sheet_placement &cut : cuts) {
        if (cut.index < 0 || cut.index >= bank.num_images)
            continue;
        const size_t i = static_cast<size_t>(cut.index);
        for (int32_t r = 0; r < bank.height[i]; ++r)
            for (int32_t k = 0; k < bank.width[i]; ++k) {
                const int64_t x = int64_t{cut.x} + k;
                const int64_t y = int64_t{cut.y} + r;
                if (x < 0 || y < 0 || x >= sheet_width || y >= sheet_height)
                    continue;
                const size_t p = static_cast<size_t>(y) * sheet_width + static_cast<size_t>(x);
                if (!mapping.missing[p])
                    continue;
                char colour[16];
                std::snprintf(colour, sizeof colour, "#%06x", static_cast<unsigned>(colour_at(&picture.rgb[3 * p])));
                // A partly transparent pixel: its opacity as a fourth byte.
                if (!picture.alpha.empty())
                    std::snprintf(colour + 7, sizeof colour - 7, "%02x", static_cast<unsigned>(picture.alpha[p]));
                return sheet_failure(sheet_status::bad_input, "image " + std::to_string(cut.index + 1) +
                                                                  ": the colour " + colour + " at " +
                                                                  std::to_string(x) + ", " + std::to_string(y) +
                                                                  " is not in the palette " + palette_name);
            }
    }
    return sheet_ok();
}
