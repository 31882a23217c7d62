// SPDX-License-Identifier: MIT
#include "sheet_picture.h"

#include <cerrno>
#include <cstdio>
#include <sys/types.h>

#include "byte_order.h"
#include "stream_handle.h"

sheet_palette default_sheet_palette()
{
    sheet_palette palette;
    for (size_t k = 0; k < sheet_palette_size; ++k)
        palette.rgb[k] = static_cast<uint8_t>(k / 3);
    return palette;
}

static std::array<uint8_t, pcx_header_size> sheet_picture_header()
{
    std::array<uint8_t, pcx_header_size> header{};
    header[pcx_manufacturer_at] = 10;
    header[pcx_version_at] = 5;
    header[pcx_encoding_at] = 1;
    header[pcx_bits_per_pixel_at] = 8;
    put_u16le(&header[pcx_x_min_at], 0);
    put_u16le(&header[pcx_y_min_at], 0);
    put_u16le(&header[pcx_x_max_at], sheet_width - 1);
    put_u16le(&header[pcx_y_max_at], sheet_height - 1);
    // These hold the picture's size, not dots per inch.
    put_u16le(&header[pcx_h_resolution_at], sheet_width);
    put_u16le(&header[pcx_v_resolution_at], sheet_height);
    header[pcx_planes_at] = 1;
    put_u16le(&header[pcx_bytes_per_line_at], sheet_width);
    put_u16le(&header[pcx_palette_type_at], 1);
    return header;
}

// Editors write their own version and resolution, so only the fields that
// decide the pixel layout are checked.
static bool is_sheet_header(const uint8_t *header)
{
    return header[pcx_manufacturer_at] == 10 && header[pcx_bits_per_pixel_at] == 8 &&
           header[pcx_planes_at] == 1 && get_u16le(header + pcx_x_min_at) == 0 &&
           get_u16le(header + pcx_y_min_at) == 0 && get_u16le(header + pcx_x_max_at) == sheet_width - 1 &&
           get_u16le(header + pcx_y_max_at) == sheet_height - 1 &&
           get_u16le(header + pcx_bytes_per_line_at) == sheet_width;
}

static sheet_result picture_ended(FILE *stream)
{
    if (std::ferror(stream))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    return sheet_failure(sheet_status::bad_input, "the pixel data ends before the 400 x 256 picture is full");
}

sheet_result read_sheet_picture(const std::string &path, sheet_canvas &canvas)
{
    stream_handle file = open_file(path, "rb");
    if (!file)
        return sheet_failure(sheet_status::cannot_open);
    FILE *in = file.get();

    uint8_t header[pcx_header_size];
    errno = 0;
    size_t got = std::fread(header, 1, sizeof header, in);
    if (got != sizeof header && std::ferror(in))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    if (got != sizeof header || !is_sheet_header(header))
        return sheet_failure(sheet_status::bad_input, "it is not an 8-bit, one-plane, 400 x 256 PCX picture");

    // Runs may carry on from one row into the next; one that would pass the
    // end of the canvas is cut there.
    size_t p = 0;
    while (p < sheet_canvas_size) {
        int b = std::getc(in);
        if (b == EOF)
            return picture_ended(in);
        if (b < pcx_run_flag) {
            canvas.bytes[p++] = static_cast<uint8_t>(b);
            continue;
        }
        int value = std::getc(in);
        if (value == EOF)
            return picture_ended(in);
        for (int n = b & pcx_run_count_mask; n > 0 && p < sheet_canvas_size; --n)
            canvas.bytes[p++] = static_cast<uint8_t>(value);
    }
    return sheet_ok();
}

sheet_result write_sheet_picture(const std::string &path, const sheet_canvas &canvas, const sheet_palette *palette)
{
    stream_handle file = open_file(path, "wb");
    if (!file)
        return sheet_failure(sheet_status::cannot_open);

    const auto header = sheet_picture_header();
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.reserve(pcx_header_size + 2 * sheet_canvas_size + 1 + sheet_palette_size);
    // Every byte is written on its own; one that would read as a run marker
    // becomes a run of one.
    for (uint8_t b : canvas.bytes) {
        if (b >= pcx_run_flag)
            bytes.push_back(pcx_run_flag | 1);
        bytes.push_back(b);
    }
    bytes.push_back(pcx_palette_marker);
    const sheet_palette ramp = default_sheet_palette();
    const sheet_palette &colours = palette != nullptr ? *palette : ramp;
    bytes.insert(bytes.end(), colours.rgb.begin(), colours.rgb.end());

    sheet_result result = write_all(file.get(), bytes.data(), bytes.size());
    if (result.status != sheet_status::ok)
        return result;
    return close_written_file(file);
}

std::optional<sheet_palette> load_sheet_palette(const std::string &path)
{
    stream_handle file = open_file(path, "rb");
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const off_t length = ftello(file.get());
    if (length < static_cast<off_t>(sheet_palette_size + 1) ||
        fseeko(file.get(), length - static_cast<off_t>(sheet_palette_size + 1), SEEK_SET) != 0)
        return std::nullopt;
    if (std::getc(file.get()) != pcx_palette_marker)
        return std::nullopt;
    sheet_palette palette;
    if (std::fread(palette.rgb.data(), 1, palette.rgb.size(), file.get()) != palette.rgb.size())
        return std::nullopt;
    return palette;
}
