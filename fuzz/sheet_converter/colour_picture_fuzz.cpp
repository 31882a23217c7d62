// SPDX-License-Identifier: MIT
// read_sheet_colour_picture and map_to_palette on any input: its first 768
// bytes are the palette (what is missing is 0), the rest the picture file.
// A picture it accepts fills every pixel, whatever the picture held before;
// an indexed one keeps no colours of its own, each pixel's being its own
// palette's at its index. Every mapped
// index holds the pixel's colour in the palette: the pixel's own index where
// that holds it, else the lowest; a pixel marked missing has a colour the
// palette lacks; one marked shared took the lowest of several entries of its
// colour, and each such colour gets one warning when the whole sheet is cut.
// A sheet that a plain build reads maps to the same indices.
#include <algorithm>
#include <unordered_map>

#include "colour_name.h"
#include "fuzz_support.h"
#include "palette_mapping.h"
#include "sheet_picture.h"

namespace {

bool same_colour(const sheet_palette &palette, size_t index, uint32_t colour)
{
    return colour_at(&palette.rgb[3 * index]) == colour;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sheet_palette palette;
    const size_t palette_bytes = std::min(size, sheet_palette_size);
    std::copy(data, data + palette_bytes, palette.rgb.begin());
    const uint8_t *file = data + palette_bytes;
    const size_t file_size = size - palette_bytes;
    const std::string &path = scratch_file(file, file_size);

    static sheet_colour_picture first;
    static sheet_colour_picture second;
    first.rgb.assign(first.rgb.size(), 0x00);
    first.indices.bytes.assign(sheet_canvas_size, 0x00);
    second.rgb.assign(second.rgb.size(), 0xff);
    second.indices.bytes.assign(sheet_canvas_size, 0xff);
    const sheet_result read = read_sheet_colour_picture(path, first);
    require(read.status == read_sheet_colour_picture(path, second).status);
    require(read.status == sheet_status::ok || read.status == sheet_status::bad_input);
    if (read.status != sheet_status::ok)
        return 0;
    require(first.rgb == second.rgb && first.indexed == second.indexed);
    const size_t pixel_count = sheet_pixel_count(first.indices);
    require(first.indices.width == second.indices.width && first.indices.height == second.indices.height);
    // An indexed picture keeps no colours of its own: they are its palette's.
    require(first.rgb.size() == (first.indexed ? 0 : 3 * pixel_count) || (!first.indexed && first.rgb.empty()));
    if (first.indexed) {
        require(first.indices.bytes == second.indices.bytes && first.palette.rgb == second.palette.rgb);
        for (size_t p = 0; p < pixel_count; ++p)
            require(same_colour(first.palette, first.indices.bytes[p], pixel_colour(first, p)));
    }

    static palette_mapping mapping;
    map_to_palette(first, palette, mapping);
    // Each colour's lowest index, by a search of its own.
    std::unordered_map<uint32_t, size_t> lowest_of;
    std::unordered_map<uint32_t, size_t> entries_of;
    for (size_t n = 256; n-- > 0;) {
        lowest_of[colour_at(&palette.rgb[3 * n])] = n;
        ++entries_of[colour_at(&palette.rgb[3 * n])];
    }
    bool any_missing = false;
    std::unordered_map<uint32_t, bool> shared_colours; // those marked shared somewhere
    for (size_t p = 0; p < pixel_count; ++p) {
        const uint32_t rgb = pixel_colour(first, p);
        const auto found = lowest_of.find(rgb);
        if (mapping.missing[p]) {
            require(found == lowest_of.end());
            any_missing = true;
            continue;
        }
        require(found != lowest_of.end());
        const size_t lowest = found->second;
        const size_t own = first.indices.bytes[p];
        const bool own_holds_it = first.indexed && same_colour(palette, own, rgb);
        require(mapping.canvas.bytes[p] == (own_holds_it ? own : lowest));
        // Marked shared exactly when the lowest of several entries was taken.
        require(mapping.shared[p] == (!own_holds_it && entries_of[rgb] > 1 ? 1 : 0));
        if (mapping.shared[p])
            shared_colours[rgb] = true;
    }
    // One image the size of the sheet takes every pixel.
    gob_bank whole;
    make_room_for_images(whole, 1);
    whole.width[0] = first.indices.width;
    whole.height[0] = first.indices.height;
    std::vector<std::string> warnings;
    const sheet_result cut = check_cut_colours(first, mapping, whole, {{0, 0, 0}}, "palette", warnings);
    require((cut.status == sheet_status::ok) == !any_missing);
    require(any_missing || warnings.size() == shared_colours.size());

    // The plain build's reader takes run-length encoded 8-bit sheets as they
    // are; their own palette maps them back to the same indices.
    static sheet_canvas plain;
    if (file_size > pcx_encoding_at && file[pcx_encoding_at] == 1 &&
        read_sheet_picture(path, plain).status == sheet_status::ok) {
        require(first.indexed);
        require(plain.width == first.indices.width && plain.height == first.indices.height);
        require(plain.bytes == first.indices.bytes);
        map_to_palette(first, first.palette, mapping);
        require(mapping.canvas.bytes == plain.bytes);
    }
    return 0;
}
