// SPDX-License-Identifier: MIT
#include "gob_bank.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "little_endian.h"
#include "stream_handle.h"

// Converts between a GOB byte stream and a bank held as parallel arrays. Reading loads the whole
// file into memory, sizes the arrays from the count, checks each record through the offset table,
// and copies pixels in a second pass. Writing goes the other way: it computes and checks the whole
// table first, then emits the records in the same order. Both stop at the first failure, so a bank
// or stream may be left partly filled.
void make_room_for_images(gob_bank &bank, int32_t num_images)
{
    bank.num_images = num_images;
    size_t room = num_images > 0 ? static_cast<size_t>(num_images) : 0;
    bank.width.assign(room, 0);
    bank.height.assign(room, 0);
    bank.hotspot_x.assign(room, 0);
    bank.hotspot_y.assign(room, 0);
    bank.pixels.assign(room, {});
}

static std::string image_phrase(int32_t index)
{
    // Messages count images from 1, the arrays from 0: index 0 is "image 1".
    return "image " + std::to_string(index + 1);
}

sheet_result read_gob(FILE *stream, gob_bank &bank, uint64_t length, uint64_t pixel_limit)
{
    if (length < gob_count_size)
        return sheet_failure(sheet_status::bad_input, "the file is shorter than 2 bytes");
    // Where size_t is narrower than 64 bits, the cast below would cut the length short and the
    // buffer would not match the file.
    if (length > std::numeric_limits<size_t>::max())
        throw std::bad_alloc();
    std::vector<uint8_t> file(static_cast<size_t>(length));
    errno = 0;
    if (std::fread(file.data(), 1, file.size(), stream) != file.size())
        return short_read(stream);

    // The count is signed: bytes FF FF give -1, which is kept as num_images with empty arrays and
    // counts as success.
    make_room_for_images(bank, get_i16le(file.data()));
    if (bank.num_images <= 0)
        return sheet_ok();
    // Three images need 2 + 4 x 3 = 14 bytes; passing this check keeps each table read in the loop
    // inside the buffer.
    const uint64_t table_end = gob_count_size + uint64_t{gob_offset_size} * static_cast<uint64_t>(bank.num_images);
    if (table_end > length)
        return sheet_failure(sheet_status::bad_input, "the offset table of " + std::to_string(bank.num_images) +
                                                          " images reaches past the end of the file");

    const size_t count = static_cast<size_t>(bank.num_images);
    std::vector<uint64_t> pixels_at(count);
    uint64_t pixel_bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t index = static_cast<int32_t>(i);
        const uint64_t offset = get_u32le(&file[gob_count_size + gob_offset_size * i]);
        // The offset is widened to 64 bits first, so adding 8 to even the largest 32-bit offset
        // cannot wrap.
        if (offset + gob_record_header_size > length)
            return sheet_failure(sheet_status::bad_input, image_phrase(index) + " reaches past the end of the file");
        const uint8_t *record = &file[static_cast<size_t>(offset)];
        const int32_t width = get_i16le(record + gob_width_at);
        const int32_t height = get_i16le(record + gob_height_at);
        if (width < 0 || height < 0)
            return sheet_failure(sheet_status::bad_input, image_phrase(index) + " has a negative size, " +
                                                              std::to_string(width) + " x " + std::to_string(height));
        const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        // The header check above keeps this subtraction from going below zero. With length 30 and
        // offset 14, 8 bytes remain: 2 x 4 fits, 3 x 3 does not.
        if (size > length - offset - gob_record_header_size)
            return sheet_failure(sheet_status::bad_input, image_phrase(index) + " reaches past the end of the file");
        bank.width[i] = width;
        bank.height[i] = height;
        bank.hotspot_x[i] = get_i16le(record + gob_hotspot_x_at);
        bank.hotspot_y[i] = get_i16le(record + gob_hotspot_y_at);
        pixels_at[i] = offset + gob_pixels_at;
        // At most 32767 images of at most 2^30 bytes each: no overflow.
        pixel_bytes += size;
    }
    if (pixel_bytes > pixel_limit)
        return sheet_failure(sheet_status::too_large,
                             "its images hold " + std::to_string(pixel_bytes) + " bytes of pixels");
    for (size_t i = 0; i < count; ++i) {
        // An empty image may end exactly at the end of the file, so this is pointer arithmetic,
        // not indexing, which would be out of range there.
        const uint8_t *pixels = file.data() + pixels_at[i];
        bank.pixels[i].assign(pixels,
                              pixels + static_cast<size_t>(bank.width[i]) * static_cast<size_t>(bank.height[i]));
    }
    return sheet_ok();
}

sheet_result write_gob(FILE *stream, const gob_bank &bank)
{
    uint8_t field[gob_record_header_size];
    put_u16le(field, static_cast<uint32_t>(bank.num_images));
    sheet_result result = write_all(stream, field, gob_count_size);
    if (bank.num_images <= 0 || result.status != sheet_status::ok)
        return result;

    // The table first, so that a bank whose records cannot all be addressed
    // by 32-bit offsets is refused before anything but the count is written.
    const size_t count = static_cast<size_t>(bank.num_images);
    std::vector<uint8_t> table(gob_offset_size * count);
    // The first record follows the table. For images of 2 x 3 and 1 x 1 the offsets are 2 + 8 = 10
    // and 10 + 8 + 6 = 24.
    uint64_t offset = gob_count_size + table.size();
    for (size_t i = 0; i < count; ++i) {
        // Signs are tested first because -1 x -1, cast to unsigned 64-bit, wraps to 1 and would
        // match a one-byte block. A bank that read_gob found too_large is refused here too, since
        // its pixel blocks are empty.
        if (bank.width[i] < 0 || bank.height[i] < 0 ||
            bank.pixels[i].size() != static_cast<uint64_t>(bank.width[i]) * static_cast<uint64_t>(bank.height[i]))
            return sheet_failure(sheet_status::bad_input,
                                 image_phrase(static_cast<int32_t>(i)) + " has no pixel block of its size");
        if (offset > std::numeric_limits<uint32_t>::max())
            return sheet_failure(sheet_status::bad_input, "the bank is too large for a GOB file");
        put_u32le(&table[gob_offset_size * i], static_cast<uint32_t>(offset));
        offset += gob_record_header_size + bank.pixels[i].size();
    }
    result = write_all(stream, table.data(), table.size());

    // A failed table write also ends the loop before its first record, and its result is what gets
    // returned.
    for (size_t i = 0; i < count && result.status == sheet_status::ok; ++i) {
        // The four fields together overwrite all 8 bytes of the buffer, so nothing of the count or
        // the previous record remains.
        put_u16le(field + gob_width_at, static_cast<uint32_t>(bank.width[i]));
        put_u16le(field + gob_height_at, static_cast<uint32_t>(bank.height[i]));
        put_u16le(field + gob_hotspot_x_at, static_cast<uint32_t>(bank.hotspot_x[i]));
        put_u16le(field + gob_hotspot_y_at, static_cast<uint32_t>(bank.hotspot_y[i]));
        result = write_all(stream, field, sizeof field);
        if (result.status == sheet_status::ok)
            result = write_all(stream, bank.pixels[i].data(), bank.pixels[i].size());
    }
    return result;
}
