// SPDX-License-Identifier: MIT
// read_gob on any bytes. It must accept exactly the files whose offset table
// and records lie within the file with sizes of 0 or more; a bank it accepts
// must hold each record's pixels, survive write_gob unchanged, and lay out on
// a sheet of the layout's size without drawing outside it. Read again with the
// largest sheet's size as the limit, the same file gives the same bank, or,
// when its pixels exceed the limit, the same sizes without pixels, and then
// its sheet would be too large.
#include <algorithm>
#include <cstdio>

#include "fuzz_support.h"
#include "gob_bank.h"
#include "little_endian.h"
#include "sheet_layout.h"

namespace {

// Whether the file meets the limits of the format, judged on its own bytes.
bool within_limits(const uint8_t *data, size_t size)
{
    if (size < gob_count_size)
        return false;
    const int32_t count = get_i16le(data);
    if (count <= 0)
        return true;
    if (gob_count_size + gob_offset_size * static_cast<uint64_t>(count) > size)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t offset = get_u32le(data + gob_count_size + gob_offset_size * static_cast<size_t>(i));
        if (offset + gob_record_header_size > size)
            return false;
        const int32_t width = get_i16le(data + offset + gob_width_at);
        const int32_t height = get_i16le(data + offset + gob_height_at);
        if (width < 0 || height < 0 ||
            offset + gob_record_header_size + static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > size)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fmemopen refuses an empty buffer; read_gob does not read one anyway.
    static char empty[1];
    FILE *in = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : fmemopen(empty, 1, "rb");
    if (in == nullptr)
        return 0;
    gob_bank bank;
    sheet_result result = read_gob(in, bank, size);
    std::fclose(in);
    require(result.status == sheet_status::ok || result.status == sheet_status::bad_input);
    require((result.status == sheet_status::ok) == within_limits(data, size));
    if (result.status != sheet_status::ok)
        return 0;

    require(bank.num_images == get_i16le(data));
    check_gob_round_trip(bank);
    for (int32_t i = 0; i < bank.num_images; ++i) {
        const size_t offset = get_u32le(data + gob_count_size + gob_offset_size * static_cast<size_t>(i));
        const size_t at = static_cast<size_t>(i);
        require(bank.width[at] == get_i16le(data + offset + gob_width_at));
        require(bank.height[at] == get_i16le(data + offset + gob_height_at));
        require(bank.hotspot_x[at] == get_i16le(data + offset + gob_hotspot_x_at));
        require(bank.hotspot_y[at] == get_i16le(data + offset + gob_hotspot_y_at));
        const uint8_t *pixels = data + offset + gob_pixels_at;
        require(std::equal(bank.pixels[at].begin(), bank.pixels[at].end(), pixels));
    }

    const sheet_layout layout = lay_out_sheet(bank);
    if (sheet_layout_fault(layout).empty()) {
        require(static_cast<int64_t>(layout.placements.size()) == std::max(bank.num_images, int32_t{0}));
        sheet_canvas canvas;
        draw_sheet_images(bank, layout, canvas);
        require(canvas.width == layout.width && canvas.height == layout.height);
        require(canvas.bytes.size() == sheet_pixel_count(canvas));
    } else {
        require(layout.placements.empty());
    }

    uint64_t pixel_bytes = 0;
    for (const std::vector<uint8_t> &block : bank.pixels)
        pixel_bytes += block.size();
    gob_bank limited;
    in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    require(in != nullptr);
    const uint64_t largest_sheet = uint64_t{sheet_max_side} * sheet_max_side;
    result = read_gob(in, limited, size, largest_sheet);
    std::fclose(in);
    require(result.status == (pixel_bytes > largest_sheet ? sheet_status::too_large : sheet_status::ok));
    require(limited.num_images == bank.num_images && limited.width == bank.width && limited.height == bank.height &&
            limited.hotspot_x == bank.hotspot_x && limited.hotspot_y == bank.hotspot_y);
    if (result.status == sheet_status::ok) {
        require(limited.pixels == bank.pixels);
    } else {
        for (const std::vector<uint8_t> &block : limited.pixels)
            require(block.empty());
        require(!sheet_layout_fault(lay_out_sheet(limited)).empty());
    }
    return 0;
}
