// SPDX-License-Identifier: MIT
#include "palette_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "colour_name.h"

namespace {

// Each entry as colour << 8 | index, sorted, so that the first entry of a
// colour holds its lowest index.
std::vector<uint32_t> sorted_entries(const sheet_palette &palette)
{
    std::vector<uint32_t> entries;
    // The colour takes 24 bits and the index 8, so a key fills 32 bits exactly: colour 0x000010 at
    // entry 7 gives 0x00001007.
    for (uint32_t n = 0; n < 256; ++n)
        entries.push_back(colour_at(&palette.rgb[3 * n]) << 8 | n);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The lowest index of the colour, or -1; `shared` tells whether another
// entry holds the colour too.
int lowest_index(const std::vector<uint32_t> &entries, uint32_t colour, bool &shared)
{
    // The colour with index 0 is the smallest key it can have, so the search lands on its lowest
    // entry. With 0x000010 at 7 and 250, the search for 0x00001000 finds 0x00001007, and the key
    // after it, 0x000010fa, makes it shared.
    const auto found = std::lower_bound(entries.begin(), entries.end(), colour << 8);
    shared = false;
    if (found == entries.end() || *found >> 8 != colour)
        return -1;
    // Equal colours are neighbours in the sorted list, so looking at one more entry is enough,
    // once the end is ruled out.
    shared = found + 1 != entries.end() && found[1] >> 8 == colour;
    return static_cast<int>(*found & 0xff);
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
    // "and" goes before the last number only when all are listed: three entries give "entries 1, 2
    // and 3", while ten give eight numbers with commas, then "and 2 more".
    for (size_t k = 0; k < listed; ++k)
        text += (k == 0 ? " " : k + 1 == listed && listed == all.size() ? " and " : ", ") + std::to_string(all[k]);
    if (listed < all.size())
        text += " and " + std::to_string(all.size() - listed) + " more";
    return text;
}

// What the indices that an indexed picture's pixels use hold in the palette
// mapped to.
struct own_index_survey {
    bool all_hold = true;   // each holds its own colour there
    bool none_moved = true; // none holds another colour there while the palette has its own elsewhere
};

own_index_survey survey_own_indices(const sheet_colour_picture &picture, const sheet_palette &palette,
                                    const std::vector<uint32_t> &entries)
{
    std::array<bool, 256> used{};
    for (uint8_t index : picture.indices.bytes)
        used[index] = true;
    own_index_survey survey;
    for (size_t own = 0; own < 256; ++own) {
        const uint32_t colour = colour_at(&picture.palette.rgb[3 * own]);
        if (!used[own] || colour_at(&palette.rgb[3 * own]) == colour)
            continue;
        survey.all_hold = false;
        bool shared = false;
        if (lowest_index(entries, colour, shared) >= 0)
            survey.none_moved = false;
    }
    return survey;
}

uint32_t squared_distance(uint32_t a, uint32_t b)
{
    uint32_t sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
        sum += static_cast<uint32_t>(d * d);
    }
    return sum;
}

// The entry nearest to a colour that the palette lacks, of entries 1 to 255.
int nearest_entry(const sheet_palette &palette, uint32_t colour)
{
    int best = 1;
    uint32_t best_distance = UINT32_MAX;
    for (size_t n = 1; n < 256; ++n) {
        const uint32_t distance = squared_distance(colour, colour_at(&palette.rgb[3 * n]));
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(n);
        }
    }
    return best;
}

} // namespace

void map_to_palette(const sheet_colour_picture &picture, const sheet_palette &palette, palette_mapping &mapping,
                    bool nearest)
{
    const std::vector<uint32_t> entries = sorted_entries(palette);
    resize_sheet_canvas(mapping.canvas, picture.indices.width, picture.indices.height);
    const size_t pixel_count = sheet_pixel_count(mapping.canvas);
    mapping.missing.assign(pixel_count, false);
    mapping.shared.assign(pixel_count, false);
    mapping.moved.assign(nearest ? pixel_count : 0, false);
    mapping.palette = palette;
    std::unordered_map<uint32_t, int> nearest_of;
    // An indexed picture has at most 256 colours: map each once.
    std::array<int, 256> own_index_maps_to{};
    std::array<bool, 256> own_index_shared{};
    const own_index_survey survey = picture.indexed ? survey_own_indices(picture, palette, entries)
                                                    : own_index_survey();
    const bool kept = picture.indexed && survey.none_moved;
    mapping.indices_kept = picture.indexed && survey.all_hold;
    if (picture.indexed)
        for (size_t own = 0; own < 256; ++own) {
            const uint32_t colour = colour_at(&picture.palette.rgb[3 * own]);
            const int lowest = lowest_index(entries, colour, own_index_shared[own]);
            // In a picture whose palette was reordered or rebuilt, an own
            // index that holds a shared colour in the palette is chance.
            const bool own_holds_it = colour_at(&palette.rgb[3 * own]) == colour;
            own_index_maps_to[own] = own_holds_it && (kept || !own_index_shared[own]) ? static_cast<int>(own) : lowest;
            if (own_holds_it && kept)
                own_index_shared[own] = false;
        }
    for (size_t p = 0; p < pixel_count; ++p) {
        bool shared = false;
        int index = picture.indexed ? own_index_maps_to[picture.indices.bytes[p]]
                                    : lowest_index(entries, pixel_colour(picture, p), shared);
        if (picture.indexed)
            shared = own_index_shared[picture.indices.bytes[p]];
        // A pixel that shows nothing is the sheet's background; one that
        // shows its colour only in part has none that the palette holds.
        if (!picture.alpha.empty() && picture.alpha[p] != 255) {
            index = picture.alpha[p] == 0 ? 0 : -1;
            shared = false;
        }
        if (nearest && index < 0) {
            const uint32_t colour = pixel_colour(picture, p);
            if (!picture.alpha.empty() && picture.alpha[p] < 128) {
                index = 0;
            } else {
                const auto found = nearest_of.find(colour);
                index = found != nearest_of.end() ? found->second : nearest_of[colour] = nearest_entry(palette, colour);
            }
            mapping.moved[p] = true;
        }
        if (picture.indexed && index != picture.indices.bytes[p])
            mapping.indices_kept = false;
        mapping.missing[p] = index < 0;
        mapping.shared[p] = shared;
        mapping.canvas.bytes[p] = static_cast<uint8_t>(index < 0 ? 0 : index);
    }
}

namespace {

// Calls `visit(image, x, y, p, offset)` for every pixel that a cut rectangle
// takes on the sheet, once each: a pixel that two cuts take counts for the
// first. `offset` is the pixel's place in the image's own block.
template <typename visitor>
void for_each_cut_pixel(const sheet_canvas &canvas, const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                        visitor visit)
{
    std::vector<bool> seen(sheet_pixel_count(canvas), false);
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
                seen[p] = true;
                visit(cut.index, x, y, p, static_cast<size_t>(r) * static_cast<size_t>(bank.width[i]) + k);
            }
    }
}

std::string place_name(int64_t x, int64_t y)
{
    return std::to_string(x) + ", " + std::to_string(y);
}

// The pixel's colour, and in a picture with transparency its opacity as a
// fourth byte.
std::string pixel_colour_name(const sheet_colour_picture &picture, size_t p)
{
    std::string colour = colour_name(pixel_colour(picture, p));
    if (!picture.alpha.empty()) {
        char opacity[3];
        std::snprintf(opacity, sizeof opacity, "%02x", static_cast<unsigned>(picture.alpha[p]));
        colour += opacity;
    }
    return colour;
}

// What the cut pixels show of the mapping: those whose colour the palette
// lacks, and those that took the lowest of several entries of their colour.
struct cut_pixel_survey {
    static constexpr size_t listed = 5;
    size_t missing = 0;
    std::string first_missing;           // "image N: the colour ... at X, Y"
    std::string more;                    // the first few
    std::map<int, size_t> shared_pixels; // by the index they became
    std::string first_shared;            // "image N: the colour ... at X, Y"
    int first_shared_index = 0;          // the index that pixel became
};

cut_pixel_survey survey_cut_pixels(const sheet_colour_picture &picture, const palette_mapping &mapping,
                                   const gob_bank &bank, const std::vector<sheet_placement> &cuts)
{
    cut_pixel_survey survey;
    for_each_cut_pixel(mapping.canvas, bank, cuts, [&](int32_t image, int64_t x, int64_t y, size_t p, size_t) {
        const std::string image_name = "image " + std::to_string(image + 1);
        if (mapping.shared[p]) {
            if (survey.shared_pixels.empty()) {
                survey.first_shared =
                    image_name + ": the colour " + pixel_colour_name(picture, p) + " at " + place_name(x, y);
                survey.first_shared_index = mapping.canvas.bytes[p];
            }
            ++survey.shared_pixels[mapping.canvas.bytes[p]];
        }
        if (!mapping.missing[p])
            return;
        const std::string colour = pixel_colour_name(picture, p);
        if (survey.missing == 0)
            survey.first_missing = image_name + ": the colour " + colour + " at " + place_name(x, y);
        if (survey.missing < cut_pixel_survey::listed)
            survey.more +=
                (survey.missing == 0 ? "" : ", ") + colour + " at " + place_name(x, y) + " (" + image_name + ")";
        ++survey.missing;
    });
    return survey;
}

std::string pixels_of(size_t count)
{
    return std::to_string(count) + (count == 1 ? " pixel" : " pixels");
}

} // namespace

size_t settle_shared_by_old_bank(palette_mapping &mapping, const gob_bank &old_bank,
                                 const std::vector<sheet_placement> &cuts, gob_bank &bank)
{
    size_t settled = 0;
    for_each_cut_pixel(mapping.canvas, bank, cuts, [&](int32_t image, int64_t, int64_t, size_t p, size_t offset) {
        const size_t i = static_cast<size_t>(image);
        if (!mapping.shared[p] || image >= old_bank.num_images)
            return;
        const size_t width = static_cast<size_t>(bank.width[i]);
        const size_t r = offset / width;
        const size_t k = offset % width;
        if (old_bank.width[i] <= 0 || old_bank.height[i] <= 0 || k >= static_cast<size_t>(old_bank.width[i]) ||
            r >= static_cast<size_t>(old_bank.height[i]))
            return;
        const size_t old_at = r * static_cast<size_t>(old_bank.width[i]) + k;
        if (old_at >= old_bank.pixels[i].size())
            return;
        const uint8_t old_index = old_bank.pixels[i][old_at];
        const uint8_t index = mapping.canvas.bytes[p];
        if (colour_at(&mapping.palette.rgb[3 * size_t{old_index}]) !=
            colour_at(&mapping.palette.rgb[3 * size_t{index}]))
            return;
        bank.pixels[i][offset] = old_index;
        mapping.shared[p] = false;
        ++mapping.settled[old_index];
        ++settled;
    });
    return settled;
}

std::string nearest_mapping_note(const sheet_colour_picture &picture, const palette_mapping &mapping,
                                 const gob_bank &bank, const std::vector<sheet_placement> &cuts)
{
    if (mapping.moved.empty())
        return {};
    size_t moved = 0;
    std::set<uint32_t> colours;
    uint32_t farthest = 0;
    std::string farthest_move;
    for_each_cut_pixel(mapping.canvas, bank, cuts, [&](int32_t image, int64_t x, int64_t y, size_t p, size_t) {
        if (!mapping.moved[p])
            return;
        ++moved;
        const uint32_t colour = pixel_colour(picture, p);
        colours.insert(colour);
        const uint8_t index = mapping.canvas.bytes[p];
        const uint32_t distance = squared_distance(colour, colour_at(&mapping.palette.rgb[3 * size_t{index}]));
        if (farthest_move.empty() || distance > farthest) {
            farthest = distance;
            char away[32];
            std::snprintf(away, sizeof away, "%.1f", std::sqrt(static_cast<double>(distance)));
            farthest_move = pixel_colour_name(picture, p) + " at " + place_name(x, y) + " (image " +
                            std::to_string(image + 1) + ") took entry " + std::to_string(index) + ", " +
                            colour_name(colour_at(&mapping.palette.rgb[3 * size_t{index}])) + ", " + away + " away";
        }
    });
    if (moved == 0)
        return {};
    return "--nearest took " + pixels_of(moved) + " in the images, of " + std::to_string(colours.size()) +
           (colours.size() == 1 ? " colour" : " colours") +
           " that the palette lacks, to their nearest entries; the farthest: " + farthest_move;
}

std::vector<std::string> settled_colour_warnings(const palette_mapping &mapping, const std::string &palette_name)
{
    std::vector<std::string> warnings;
    std::array<bool, 256> told{};
    for (size_t index = 0; index < 256; ++index) {
        if (mapping.settled[index] == 0 || told[index])
            continue;
        const uint32_t colour = colour_at(&mapping.palette.rgb[3 * index]);
        size_t count = 0;
        std::string by_index;
        for (size_t other = index; other < 256; ++other) {
            if (mapping.settled[other] == 0 || colour_at(&mapping.palette.rgb[3 * other]) != colour)
                continue;
            told[other] = true;
            count += mapping.settled[other];
            by_index += (by_index.empty() ? "" : ", ") + std::to_string(other) + " for " +
                        std::to_string(mapping.settled[other]);
        }
        warnings.push_back("the colour " + colour_name(colour) + " stands at " + entries_of(mapping.palette, index) +
                           " of the palette " + palette_name + "; its " + pixels_of(count) +
                           " in the images took the old bank's index at their place (" + by_index + ")");
    }
    if (!warnings.empty())
        warnings.push_back("an index that the old bank settled is stale where a pixel was repainted from one such "
                           "entry to another: save the sheet indexed, or give those entries distinct colours");
    return warnings;
}

sheet_result check_cut_colours(const sheet_colour_picture &picture, const palette_mapping &mapping,
                               const gob_bank &bank, const std::vector<sheet_placement> &cuts,
                               const std::string &palette_name, std::vector<std::string> &warnings, bool refuse_shared)
{
    const cut_pixel_survey survey = survey_cut_pixels(picture, mapping, bank, cuts);
    if (survey.missing > 0)
        return sheet_failure(sheet_status::bad_input,
                             survey.first_missing + " is not in the palette " + palette_name +
                                 (survey.missing == 1
                                      ? ""
                                      : "\n" + std::to_string(survey.missing) +
                                            " pixels in the images have colours that the palette lacks; the first " +
                                            std::to_string(std::min(survey.missing, cut_pixel_survey::listed)) + ": " +
                                            survey.more) +
                                 "\n--nearest maps each colour that the palette lacks to its nearest entry");
    if (refuse_shared && !survey.shared_pixels.empty()) {
        size_t count = 0;
        for (const auto &entry : survey.shared_pixels)
            count += entry.second;
        const size_t index = static_cast<size_t>(survey.first_shared_index);
        return sheet_failure(sheet_status::bad_input, survey.first_shared + " stands at " +
                                                          entries_of(mapping.palette, index) + " of the palette " +
                                                          palette_name +
                                                          "\nneither the picture nor the old bank tells which\n" +
                                                          pixels_of(count) + " in the images are such");
    }
    for (const auto &[index, count] : survey.shared_pixels)
        warnings.push_back(
            "the colour " + colour_name(colour_at(&mapping.palette.rgb[3 * static_cast<size_t>(index)])) +
            " stands at " + entries_of(mapping.palette, static_cast<size_t>(index)) + " of the palette " +
            palette_name + "; its " + pixels_of(count) + " in the images became index " + std::to_string(index));
    return sheet_ok();
}
