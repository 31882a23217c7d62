// SPDX-License-Identifier: MIT
#include "palette_mapping.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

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

// The lowest index of the colour, or -1; `shared` tells whether another
// entry holds the colour too.
int lowest_index(const std::vector<uint32_t> &entries, uint32_t colour, bool &shared)
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), colour << 8);
    shared = false;
    if (found == entries.end() || *found >> 8 != colour)
        return -1;
    shared = found + 1 != entries.end() && found[1] >> 8 == colour;
    return static_cast<int>(*found & 0xff);
}

std::string colour_name(uint32_t colour)
{
    char name[8];
    std::snprintf(name, sizeof name, "#%06x", static_cast<unsigned>(colour));
    return name;
}

// "entries 7 and 250" for the colour of entry `index`, the first few when
// there are many.
std::string entries_of(const sheet_palette &palette, size_t index)
{
    constexpr size_t shown = 8;
    const uint32_t colour = colour_at(&palette.rgb[3 * index]);
    std::vector<size_t> all;
    for (size_t n = 0; n < 256; ++n)
        if (colour_at(&palette.rgb[3 * n]) == colour)
            all.push_back(n);
    std::string text = "entries";
    const size_t listed = std::min(all.size(), shown);
    for (size_t k = 0; k < listed; ++k)
        text += (k == 0 ? " " : k + 1 == listed && listed == all.size() ? " and " : ", ") + std::to_string(all[k]);
    if (listed < all.size())
        text += " and " + std::to_string(all.size() - listed) + " more";
    return text;
}

} // namespace

void map_to_palette(const sheet_colour_picture &picture, const sheet_palette &palette, palette_mapping &mapping)
{
    const std::vector<uint32_t> entries = sorted_entries(palette);
    resize_sheet_canvas(mapping.canvas, picture.indices.width, picture.indices.height);
    const size_t pixel_count = sheet_pixel_count(mapping.canvas);
    mapping.missing.assign(pixel_count, 0);
    mapping.shared.assign(pixel_count, 0);
    mapping.palette = palette;
    // An indexed picture has at most 256 colours: map each once.
    std::array<int, 256> own_index_maps_to{};
    std::array<bool, 256> own_index_shared{};
    if (picture.indexed)
        for (size_t own = 0; own < 256; ++own) {
            const uint32_t colour = colour_at(&picture.palette.rgb[3 * own]);
            own_index_maps_to[own] = colour_at(&palette.rgb[3 * own]) == colour
                                         ? static_cast<int>(own)
                                         : lowest_index(entries, colour, own_index_shared[own]);
        }
    for (size_t p = 0; p < pixel_count; ++p) {
        bool shared = false;
        int index = picture.indexed ? own_index_maps_to[picture.indices.bytes[p]]
                                    : lowest_index(entries, colour_at(&picture.rgb[3 * p]), shared);
        if (picture.indexed)
            shared = own_index_shared[picture.indices.bytes[p]];
        // A pixel that shows nothing is the sheet's background; one that
        // shows its colour only in part has none that the palette holds.
        if (!picture.alpha.empty() && picture.alpha[p] != 255) {
            index = picture.alpha[p] == 0 ? 0 : -1;
            shared = false;
        }
        mapping.missing[p] = index < 0 ? 1 : 0;
        mapping.shared[p] = shared ? 1 : 0;
        mapping.canvas.bytes[p] = static_cast<uint8_t>(index < 0 ? 0 : index);
    }
}

sheet_result check_cut_colours(const sheet_colour_picture &picture, const palette_mapping &mapping,
                               const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                               const std::string &palette_name, std::vector<std::string> &warnings)
{
    constexpr size_t listed = 5;
    std::string first;
    std::string more;
    size_t missing = 0;
    std::map<int, size_t> shared_pixels; // by the index they became
    const sheet_canvas &canvas = mapping.canvas;
    std::vector<uint8_t> seen(sheet_pixel_count(canvas), 0); // a pixel that two cuts take counts once
    for (const sheet_placement &cut : cuts) {
        if (cut.index < 0 || cut.index >= bank.num_images)
            continue;
        const size_t i = static_cast<size_t>(cut.index);
        for (int32_t r = 0; r < bank.height[i]; ++r)
            for (int32_t k = 0; k < bank.width[i]; ++k) {
                const int64_t x = int64_t{cut.x} + k;
                const int64_t y = int64_t{cut.y} + r;
                if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height)
                    continue;
                const size_t p = static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x);
                if (seen[p])
                    continue;
                seen[p] = 1;
                if (mapping.shared[p])
                    ++shared_pixels[mapping.canvas.bytes[p]];
                if (!mapping.missing[p])
                    continue;
                std::string colour = colour_name(colour_at(&picture.rgb[3 * p]));
                // In a picture with transparency, each pixel's opacity as a fourth byte.
                if (!picture.alpha.empty()) {
                    char opacity[3];
                    std::snprintf(opacity, sizeof opacity, "%02x", static_cast<unsigned>(picture.alpha[p]));
                    colour += opacity;
                }
                const std::string place = std::to_string(x) + ", " + std::to_string(y);
                if (missing == 0)
                    first = "image " + std::to_string(cut.index + 1) + ": the colour " + colour + " at " + place +
                            " is not in the palette " + palette_name;
                if (missing < listed)
                    more += (missing == 0 ? "" : ", ") + colour + " at " + place + " (image " +
                            std::to_string(cut.index + 1) + ")";
                ++missing;
            }
    }
    if (missing > 0)
        return sheet_failure(sheet_status::bad_input,
                             first + (missing == 1 ? ""
                                                   : "\n" + std::to_string(missing) +
                                                         " pixels in the images have colours that the palette "
                                                         "lacks; the first " +
                                                         std::to_string(std::min(missing, listed)) + ": " + more));
    for (const auto &[index, count] : shared_pixels)
        warnings.push_back(
            "the colour " + colour_name(colour_at(&mapping.palette.rgb[3 * static_cast<size_t>(index)])) +
            " stands at " + entries_of(mapping.palette, static_cast<size_t>(index)) + " of the palette " +
            palette_name + "; its " + std::to_string(count) + (count == 1 ? " pixel" : " pixels") +
            " in the images became index " + std::to_string(index));
    return sheet_ok();
}
