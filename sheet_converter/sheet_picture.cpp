// SPDX-License-Identifier: MIT
#include "sheet_picture.h"

#include <cerrno>
#include <cstdio>
#include <sys/types.h>

#include "little_endian.h"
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

sheet_result write_sheet_picture(const std::string &path, const sheet_canvas &canvas, const sheet_palette *palette)
{
    stream_handle file = open_file(path, "wb");
    if (!file)
        return open_failure();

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

sheet_result read_end_palette(FILE *stream, sheet_palette &palette)
{
    uint64_t length = 0;
    sheet_result measured = measure_file_length(stream, length);
    if (measured.status != sheet_status::ok)
        return measured;
    const sheet_result missing = sheet_failure(sheet_status::bad_input, "it does not end in a 256-colour PCX palette");
    if (length < sheet_palette_size + 1 ||
        fseeko(stream, static_cast<off_t>(length - sheet_palette_size - 1), SEEK_SET) != 0)
        return missing;
    errno = 0;
    const int marker = std::getc(stream);
    if (marker != EOF && marker != pcx_palette_marker)
        return missing;
    if (marker == EOF || std::fread(palette.rgb.data(), 1, palette.rgb.size(), stream) != palette.rgb.size())
        return short_read(stream);
    return sheet_ok();
}
