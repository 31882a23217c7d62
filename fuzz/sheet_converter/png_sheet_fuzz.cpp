// SPDX-License-Identifier: MIT
// read_png_sheet and read_png_palette on any file. Every answer is ok or
// bad_input, and the same whatever the picture held before. A picture read
// for its colours keeps an indexed one's colours in its palette alone,
// and opacities only when some pixel is not opaque; its indices can be had
// exactly when it is indexed, and are the same. Indices that are read come
// back unchanged through write_png_sheet. Through a palette, a transparent
// pixel maps to 0 and a partly transparent one to no colour. A file that
// begins as a PNG is one to read_png_palette, whose palette is the sheet's.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "palette_mapping.h"
#include "sheet_png.h"
#include "stream_handle.h"

namespace {

void fill_picture(sheet_colour_picture &picture, uint8_t value)
{
    picture.indexed = value != 0;
    picture.indices.bytes.assign(sheet_canvas_size, value);
    picture.palette.rgb.fill(value);
    picture.rgb.assign(3 * sheet_canvas_size, value);
    picture.alpha.assign(value == 0 ? 0 : sheet_canvas_size, value);
}

bool same_picture(const sheet_colour_picture &a, const sheet_colour_picture &b)
{
    return a.indexed == b.indexed && a.rgb == b.rgb && a.alpha == b.alpha &&
           (!a.indexed || (a.indices.bytes == b.indices.bytes && a.palette.rgb == b.palette.rgb));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = scratch_file(data, size);
    static sheet_colour_picture colours;
    static sheet_colour_picture again;
    static sheet_colour_picture indices;
    fill_picture(colours, 0x00);
    fill_picture(again, 0xff);
    fill_picture(indices, 0x5a);
    const sheet_result by_colour = read_png_sheet(path, png_sheet_use::colours, colours);
    require(by_colour.status == read_png_sheet(path, png_sheet_use::colours, again).status);
    const sheet_result by_index = read_png_sheet(path, png_sheet_use::indices, indices);
    for (const sheet_result *result : {&by_colour, &by_index})
        require(result->status == sheet_status::ok || result->status == sheet_status::bad_input);

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const bool is_png = size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
    sheet_palette palette;
    sheet_result palette_read;
    require(read_png_palette(path, palette, palette_read) == is_png);
    require(is_png || palette_read.status == sheet_status::ok);
    if (!is_png)
        require(by_colour.status == sheet_status::bad_input && by_index.status == sheet_status::bad_input);

    if (by_index.status == sheet_status::ok) {
        require(indices.indexed && indices.indices.bytes.size() == sheet_pixel_count(indices.indices));
        require(palette_read.status == sheet_status::ok && palette.rgb == indices.palette.rgb);
        const std::string &written = scratch_file(nullptr, 0, 1);
        stream_handle out = open_file(written, "wb");
        require(out && write_png_sheet(out.get(), indices.indices, &indices.palette).status == sheet_status::ok);
        require(close_written_file(out).status == sheet_status::ok);
        static sheet_colour_picture round_trip;
        fill_picture(round_trip, 0xff);
        require(read_png_sheet(written, png_sheet_use::indices, round_trip).status == sheet_status::ok);
        require(round_trip.indices.width == indices.indices.width &&
                round_trip.indices.height == indices.indices.height);
        require(round_trip.indices.bytes == indices.indices.bytes && round_trip.palette.rgb == indices.palette.rgb);
        require(round_trip.alpha.empty());
    }
    if (by_colour.status != sheet_status::ok)
        return 0;
    require(same_picture(colours, again));
    const size_t pixel_count = sheet_pixel_count(colours.indices);
    require(colours.rgb.size() == (colours.indexed ? 0 : 3 * pixel_count) || (!colours.indexed && colours.rgb.empty()));
    require(colours.alpha.empty() || colours.alpha.size() == pixel_count);
    require(std::any_of(colours.alpha.begin(), colours.alpha.end(), [](uint8_t a) { return a != 255; }) ||
            colours.alpha.empty());
    require((by_index.status == sheet_status::ok) == colours.indexed);
    if (colours.indexed) {
        require(colours.indices.bytes == indices.indices.bytes && colours.palette.rgb == indices.palette.rgb);
    }

    // Through the grey ramp, opacity decides where it is not full.
    static palette_mapping mapping;
    map_to_palette(colours, default_sheet_palette(), mapping);
    for (size_t p = 0; p < colours.alpha.size(); ++p) {
        if (colours.alpha[p] == 0)
            require(mapping.canvas.bytes[p] == 0 && !mapping.missing[p]);
        else if (colours.alpha[p] != 255)
            require(mapping.missing[p]);
    }
    return 0;
}
