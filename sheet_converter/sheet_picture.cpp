// SPDX-License-Identifier: MIT
#include "sheet_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/types.h>

#include "colour_name.h"
#include "little_endian.h"
#include "stream_handle.h"

// Writes the canvas as an 8-bit PCX picture with a 256-colour palette at its end, and reads such a
// palette back from an open stream. The writer builds header, encoded pixels, marker and palette
// in one buffer and sends it out in a single call. The reader ignores the picture itself and finds
// the palette by counting back from the end of the file.
sheet_palette default_sheet_palette()
{
    sheet_palette palette;
    for (size_t k = 0; k < sheet_palette_size; ++k)
        palette.rgb[k] = static_cast<uint8_t>(k / 3);
    return palette;
}

void resize_sheet_canvas(sheet_canvas &canvas, int32_t width, int32_t height)
{
    canvas.width = width;
    canvas.height = height;
    canvas.bytes.assign(sheet_pixel_count(canvas), 0);
}

std::string sheet_size_fault(int64_t width, int64_t height)
{
    if (width >= 1 && height >= 1 && width <= sheet_max_side && height <= sheet_max_side)
        return {};
    const std::string most = std::to_string(sheet_max_side);
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, " +
           (width < 1 || height < 1 ? "which holds none" : "more than the " + most + " x " + most + " of a sheet");
}

// PCX lines hold an even number of bytes.
static uint16_t sheet_line_bytes(const sheet_canvas &canvas)
{
    return static_cast<uint16_t>((canvas.width + 1) / 2 * 2);
}

static std::array<uint8_t, pcx_header_size> sheet_picture_header(const sheet_canvas &canvas)
{
    std::array<uint8_t, pcx_header_size> header{};
    header[pcx_manufacturer_at] = 10;
    header[pcx_version_at] = 5;
    header[pcx_encoding_at] = 1;
    header[pcx_bits_per_pixel_at] = 8;
    put_u16le(&header[pcx_x_min_at], 0);
    put_u16le(&header[pcx_y_min_at], 0);
    put_u16le(&header[pcx_x_max_at], static_cast<uint32_t>(canvas.width - 1));
    put_u16le(&header[pcx_y_max_at], static_cast<uint32_t>(canvas.height - 1));
    // These hold the picture's size, not dots per inch.
    put_u16le(&header[pcx_h_resolution_at], static_cast<uint32_t>(canvas.width));
    put_u16le(&header[pcx_v_resolution_at], static_cast<uint32_t>(canvas.height));
    header[pcx_planes_at] = 1;
    put_u16le(&header[pcx_bytes_per_line_at], sheet_line_bytes(canvas));
    put_u16le(&header[pcx_palette_type_at], 1);
    return header;
}

sheet_result write_sheet_picture(FILE *stream, const sheet_canvas &canvas, const sheet_palette *palette)
{
    const auto header = sheet_picture_header(canvas);
    sheet_result result = write_all(stream, header.data(), header.size());
    const size_t width = static_cast<size_t>(canvas.width);
    std::vector<uint8_t> line;
    line.reserve(2 * size_t{sheet_line_bytes(canvas)});
    for (size_t row = 0; row < static_cast<size_t>(canvas.height) && result.status == sheet_status::ok; ++row) {
        line.clear();
        // Every byte is written on its own; one that would read as a run
        // marker becomes a run of one.
        for (size_t x = 0; x < width; ++x) {
            const uint8_t b = canvas.bytes[row * width + x];
            if (b >= pcx_run_flag)
                line.push_back(pcx_run_flag | 1);
            line.push_back(b);
        }
        if (width % 2 != 0)
            line.push_back(0);
        result = write_all(stream, line.data(), line.size());
    }
    if (result.status != sheet_status::ok)
        return result;

    std::vector<uint8_t> end{pcx_palette_marker};
    const sheet_palette ramp = default_sheet_palette();
    const sheet_palette &colours = palette != nullptr ? *palette : ramp;
    end.insert(end.end(), colours.rgb.begin(), colours.rgb.end());
    return write_all(stream, end.data(), end.size());
}

sheet_result read_end_palette(FILE *stream, sheet_palette &palette)
{
    uint64_t length = 0;
    sheet_result measured = measure_file_length(stream, length);
    if (measured.status != sheet_status::ok)
        return measured;
    const sheet_result missing = sheet_failure(sheet_status::bad_input, "it does not end in a 256-colour PCX palette");
    // The length is tested first because the subtraction is unsigned and would wrap round for a
    // short file.
    if (length < sheet_palette_size + 1 ||
        fseeko(stream, static_cast<off_t>(length - sheet_palette_size - 1), SEEK_SET) != 0)
        return missing;
    errno = 0;
    const int marker = std::getc(stream);
    // A wrong marker means there is no palette, whereas EOF here, after the length allowed for
    // one, is left to short_read to explain.
    if (marker != EOF && marker != pcx_palette_marker)
        return missing;
    if (marker == EOF || std::fread(palette.rgb.data(), 1, palette.rgb.size(), stream) != palette.rgb.size())
        return short_read(stream);
    return sheet_ok();
}

void set_truecolour_pixel(sheet_colour_picture &picture, colour_table &table, size_t p, const uint8_t *rgb)
{
    if (!picture.rgb.empty()) {
        std::copy_n(rgb, 3, &picture.rgb[3 * p]);
        return;
    }
    const uint32_t colour = colour_at(rgb);
    if (!table.any || colour != table.last) {
        auto found = table.place_of.find(colour);
        if (found == table.place_of.end() && table.place_of.size() == 256) {
            picture.rgb.resize(3 * sheet_pixel_count(picture.indices));
            for (size_t q = 0; q < p; ++q)
                std::copy_n(&picture.palette.rgb[3 * size_t{picture.indices.bytes[q]}], 3, &picture.rgb[3 * q]);
            std::copy_n(rgb, 3, &picture.rgb[3 * p]);
            return;
        }
        if (found == table.place_of.end()) {
            const uint8_t place = static_cast<uint8_t>(table.place_of.size());
            found = table.place_of.emplace(colour, place).first;
            std::copy_n(rgb, 3, &picture.palette.rgb[3 * size_t{place}]);
        }
        table.any = true;
        table.last = colour;
        table.last_place = found->second;
    }
    picture.indices.bytes[p] = table.last_place;
}
