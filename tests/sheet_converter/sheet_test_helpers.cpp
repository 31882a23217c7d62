// SPDX-License-Identifier: MIT
#include "sheet_test_helpers.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "run_program.h"
#include "stream_handle.h"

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
        if (image.pixels.empty() && image.width > 0 && image.height > 0) {
            bank.pixels[i].resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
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

std::string picture_file_bytes(const sheet_canvas &canvas, const sheet_palette *palette)
{
    temp_dir dir;
    const std::string path = dir.path + "/sheet.pcx";
    EXPECT_EQ(write_sheet_picture(path, canvas, palette).status, sheet_status::ok);
    return read_file(path);
}

std::string picture_with_pixels(const std::string &encoded)
{
    return picture_file_bytes(sheet_canvas{}).substr(0, pcx_header_size) + encoded;
}

std::string bytes_of(const std::vector<int> &values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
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
