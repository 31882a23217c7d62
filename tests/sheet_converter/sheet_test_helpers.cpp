// SPDX-License-Identifier: MIT
#include "sheet_test_helpers.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "run_program.h"
#include "stream_handle.h"

program_result run_in(const std::string &program, const std::vector<std::string> &args, const file_map &files,
                      int timeout_seconds, const file_map &links)
{
    program_run run;
    run.program = program;
    run.args = args;
    run.files = files;
    run.links = links;
    run.timeout_seconds = timeout_seconds;
    return run_program(run);
}

gob_bank make_bank(const std::vector<test_image> &images)
{
    gob_bank bank;
    make_room_for_images(bank, static_cast<int32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const test_image &image = images[i];
        bank.width[i] = image.width;
        bank.height[i] = image.height;
        bank.hotspot_x[i] = image.hotspot_x;
        bank.hotspot_y[i] = image.hotspot_y;
        bank.pixels[i] = image.pixels;
        // Only an image with an area gets the pattern, so a 0 x 0 image keeps no pixels and a
        // negative size never reaches the cast to size_t.
        if (image.pixels.empty() && image.width > 0 && image.height > 0) {
            bank.pixels[i].resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
            // Byte k of image i is 7k + 13i + 1 modulo 256: image 0 starts 1, 8, 15 and image 1
            // starts 14, 21, 28, so swapped or shifted pixels show up in a comparison.
            for (size_t k = 0; k < bank.pixels[i].size(); ++k)
                bank.pixels[i][k] = static_cast<uint8_t>(k * 7 + i * 13 + 1);
        }
    }
    return bank;
}

std::string gob_file_bytes(const gob_bank &bank)
{
    temp_dir dir;
    const std::string path = dir.path + "/bank.gob";
    stream_handle file = open_file(path, "wb");
    EXPECT_EQ(write_gob(file.get(), bank).status, sheet_status::ok);
    // Closed before the read below, since bytes still buffered in the stream would be absent from
    // the file.
    EXPECT_EQ(close_written_file(file).status, sheet_status::ok);
    return read_file(path);
}

sheet_result read_gob_bytes(const std::string &bytes, gob_bank &bank, uint64_t pixel_limit)
{
    temp_dir dir;
    const std::string path = dir.path + "/bank.gob";
    write_file(path, bytes);
    stream_handle file = open_file(path, "rb");
    return read_gob(file.get(), bank, bytes.size(), pixel_limit);
}

sheet_result write_to_file(const std::string &path, const std::function<sheet_result(FILE *)> &write)
{
    stream_handle file = open_file(path, "wb");
    if (!file)
        return open_failure();
    const sheet_result written = write(file.get());
    const sheet_result closed = close_written_file(file);
    return written.status != sheet_status::ok ? written : closed;
}

std::string picture_file_bytes(const sheet_canvas &canvas, const sheet_palette *palette)
{
    temp_dir dir;
    const std::string path = dir.path + "/sheet.pcx";
    EXPECT_EQ(write_to_file(path, [&](FILE *out) { return write_sheet_picture(out, canvas, palette); }).status,
              sheet_status::ok);
    return read_file(path);
}

std::string picture_with_pixels(const std::string &encoded)
{
    // Keeps the header of a blank sheet and drops all that follows it, so the caller's bytes alone
    // stand after the header.
    return picture_file_bytes(sheet_canvas{}).substr(0, pcx_header_size) + encoded;
}

std::string bytes_of(const std::vector<int> &values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

sheet_palette test_colours()
{
    sheet_palette palette;
    for (size_t n = 0; n < 256; ++n) {
        // Entry 100 is 100, 155, 44, since 3 x 100 wraps at 256; red alone already differs between
        // entries.
        palette.rgb[3 * n] = static_cast<uint8_t>(n);
        palette.rgb[3 * n + 1] = static_cast<uint8_t>(255 - n);
        palette.rgb[3 * n + 2] = static_cast<uint8_t>(n * 3);
    }
    return palette;
}

void expect_same_bank(const gob_bank &expected, const gob_bank &actual)
{
    EXPECT_EQ(expected.num_images, actual.num_images);
    EXPECT_EQ(expected.width, actual.width);
    EXPECT_EQ(expected.height, actual.height);
    EXPECT_EQ(expected.hotspot_x, actual.hotspot_x);
    EXPECT_EQ(expected.hotspot_y, actual.hotspot_y);
    EXPECT_EQ(expected.pixels, actual.pixels);
}

std::string pcx_file_bytes(const test_pcx &picture)
{
    std::string header(128, '\0');
    const auto put16 = [&header](size_t at, int value) {
        header[at] = static_cast<char>(value & 0xff);
        header[at + 1] = static_cast<char>(value >> 8);
    };
    header[0] = 10;
    header[1] = 5;
    header[2] = static_cast<char>(picture.encoding);
    header[3] = static_cast<char>(picture.bits_per_pixel);
    put16(8, picture.width - 1);
    put16(10, picture.height - 1);
    put16(12, 72);
    put16(14, 72);
    header.replace(16, picture.ega_palette.size(), picture.ega_palette);
    header[65] = static_cast<char>(picture.planes);
    put16(66, picture.bytes_per_line);
    put16(68, 1);
    std::string file = header;
    for (const std::string &row : picture.rows) {
        if (picture.encoding != 1) {
            file += row;
            continue;
        }
        for (size_t k = 0; k < row.size();) {
            size_t n = 1;
            while (k + n < row.size() && n < 63 && row[k + n] == row[k])
                ++n;
            if (n > 1 || static_cast<uint8_t>(row[k]) >= 192)
                file.push_back(static_cast<char>(192 | n));
            file.push_back(row[k]);
            k += n;
        }
    }
    if (!picture.end_palette.empty())
        file += '\x0c' + picture.end_palette;
    return file;
}

test_pcx truecolour_picture(const sheet_canvas &canvas, const sheet_palette &palette, int planes)
{
    test_pcx picture;
    picture.planes = planes;
    for (size_t y = 0; y < 256; ++y) {
        // Filled with 0xff so that a fourth plane stays 255 throughout. There must be at least 3
        // planes, as the loop below writes three stretches of 400 bytes.
        std::string row(static_cast<size_t>(planes) * 400, '\xff');
        for (size_t x = 0; x < 400; ++x)
            for (size_t c = 0; c < 3; ++c)
                row[c * 400 + x] = static_cast<char>(palette.rgb[3 * canvas.bytes[y * 400 + x] + c]);
        picture.rows.push_back(row);
    }
    return picture;
}

test_pcx few_colour_picture(const sheet_canvas &canvas, int bits_per_pixel, int planes, const std::string &ega)
{
    test_pcx picture;
    picture.bits_per_pixel = bits_per_pixel;
    picture.planes = planes;
    picture.bytes_per_line = bits_per_pixel == 4 ? 200 : 50;
    picture.ega_palette = ega;
    for (size_t y = 0; y < 256; ++y) {
        std::string row(static_cast<size_t>(planes * picture.bytes_per_line), '\0');
        for (size_t x = 0; x < 400; ++x) {
            const uint8_t index = canvas.bytes[y * 400 + x];
            if (bits_per_pixel == 4) {
                // The left pixel of a pair takes the high half of the byte: indices 3 and 10 give
                // 0x3A.
                row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
                continue;
            }
            // Plane p holds bit p of each index, with the leftmost pixel in the top bit: index 5
            // at x 10 sets 0x20 in byte 1 of planes 0 and 2.
            for (size_t plane = 0; plane < static_cast<size_t>(planes); ++plane)
                if ((index >> plane) & 1)
                    row[plane * 50 + x / 8] = static_cast<char>(row[plane * 50 + x / 8] | (0x80 >> (x % 8)));
        }
        picture.rows.push_back(row);
    }
    return picture;
}

std::string palette_record_lines(const sheet_palette &palette)
{
    std::string lines;
    for (size_t n = 0; n < 256; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "palette_%zu: 0x%02x%02x%02x\n", n, palette.rgb[3 * n], palette.rgb[3 * n + 1],
                      palette.rgb[3 * n + 2]);
        lines += line;
    }
    return lines;
}

std::string without_palette_record(const std::string &description)
{
    const size_t record = description.find("palette_0: ");
    return record == std::string::npos ? description : description.substr(0, record);
}
