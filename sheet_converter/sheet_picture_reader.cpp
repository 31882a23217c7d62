// SPDX-License-Identifier: MIT
// Reading PCX pictures: the 8-bit sheet that a plain build takes, and the
// other kinds that image editors write, decoded to colours.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "little_endian.h"
#include "picture_kind.h"
#include "sheet_picture.h"
#include "stream_handle.h"

namespace {

constexpr uint8_t pcx_manufacturer = 10;

// A file that is not a PCX picture is `not_pcx`, or named by its kind when
// its first bytes show another one.
sheet_result read_pcx_header(FILE *in, const std::string &path, pcx_header &header, const char *not_pcx)
{
    uint8_t bytes[pcx_header_size];
    errno = 0;
    const size_t got = std::fread(bytes, 1, sizeof bytes, in);
    if (got != sizeof bytes && std::ferror(in))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    if (got != sizeof bytes || bytes[pcx_manufacturer_at] != pcx_manufacturer)
        return sheet_failure(sheet_status::bad_input, picture_kind_fault(path, false, not_pcx));
    header.manufacturer = bytes[pcx_manufacturer_at];
    header.encoding = bytes[pcx_encoding_at];
    header.bits_per_pixel = bytes[pcx_bits_per_pixel_at];
    header.planes = bytes[pcx_planes_at];
    header.x_min = get_u16le(bytes + pcx_x_min_at);
    header.y_min = get_u16le(bytes + pcx_y_min_at);
    header.x_max = get_u16le(bytes + pcx_x_max_at);
    header.y_max = get_u16le(bytes + pcx_y_max_at);
    header.bytes_per_line = get_u16le(bytes + pcx_bytes_per_line_at);
    std::copy(bytes + pcx_ega_palette_at, bytes + pcx_ega_palette_at + pcx_ega_palette_size,
              header.ega_palette.begin());
    return sheet_ok();
}

// The picture's size, from its window.
int32_t picture_width(const pcx_header &header)
{
    return int32_t{header.x_max} - header.x_min + 1;
}

int32_t picture_height(const pcx_header &header)
{
    return int32_t{header.y_max} - header.y_min + 1;
}

// Empty when the window is one that a sheet may have: from 0, 0 and no
// larger than a sheet may be.
std::string window_fault(const pcx_header &header)
{
    if (header.x_min != 0 || header.y_min != 0 || header.x_max < header.x_min || header.y_max < header.y_min)
        return "its window is " + std::to_string(header.x_min) + ", " + std::to_string(header.y_min) + " to " +
               std::to_string(header.x_max) + ", " + std::to_string(header.y_max) + ", not from 0, 0";
    return sheet_size_fault(picture_width(header), picture_height(header));
}

// The kinds that read_sheet_colour_picture decodes.
bool is_colour_picture_kind(const pcx_header &header)
{
    const int bits = header.bits_per_pixel;
    const int planes = header.planes;
    return (bits == 8 && (planes == 1 || planes == 3 || planes == 4)) || (bits == 1 && planes >= 1 && planes <= 4) ||
           (bits == 4 && planes == 1);
}

// Bytes that one plane of a line needs before any padding.
uint32_t line_bytes_needed(const pcx_header &header)
{
    return (static_cast<uint32_t>(picture_width(header)) * header.bits_per_pixel + 7) / 8;
}

std::string bits_and_planes(const pcx_header &header)
{
    const int bits = header.bits_per_pixel;
    const int planes = header.planes;
    return std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " per pixel in " + std::to_string(planes) +
           (planes == 1 ? " plane" : " planes");
}

// The decoded pixel bytes of a PCX picture, one at a time. A run marker's
// count may carry on into the next line and plane; what is left of a run when
// the picture is full is never used.
struct pcx_pixel_stream {
    FILE *in = nullptr;
    bool run_length = true;
    int repeat = 0;
    uint8_t value = 0;
};

// False at the end of the file or on a read error. The program reads on one
// thread, so the stream's lock is not taken for every byte.
bool next_pixel_byte(pcx_pixel_stream &stream, uint8_t &byte)
{
    while (stream.repeat == 0) {
        const int b = getc_unlocked(stream.in);
        if (b == EOF)
            return false;
        if (!stream.run_length || b < pcx_run_flag) {
            byte = static_cast<uint8_t>(b);
            return true;
        }
        const int value = getc_unlocked(stream.in);
        if (value == EOF)
            return false;
        // A count of 0 stores nothing; its value byte is still taken.
        stream.repeat = b & pcx_run_count_mask;
        stream.value = static_cast<uint8_t>(value);
    }
    --stream.repeat;
    byte = stream.value;
    return true;
}

sheet_result pixels_ended(FILE *in, const pcx_header &header)
{
    if (std::ferror(in))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    return sheet_failure(sheet_status::bad_input, "the pixel data ends before the " +
                                                      std::to_string(picture_width(header)) + " x " +
                                                      std::to_string(picture_height(header)) + " picture is full");
}

// Whether the file's bytes after the header can hold the picture's pixels at
// all: a run gives at most 63 bytes for 2. A damaged header is so found before
// room for a picture of its size is made.
sheet_result check_pixel_room(FILE *in, const pcx_header &header, bool run_length)
{
    uint64_t length = 0;
    sheet_result result = measure_file_length(in, length);
    if (result.status != sheet_status::ok || fseeko(in, static_cast<off_t>(pcx_header_size), SEEK_SET) != 0)
        return result.status != sheet_status::ok ? result : short_read(in);
    const uint64_t decoded =
        uint64_t{header.bytes_per_line} * header.planes * static_cast<uint64_t>(picture_height(header));
    const uint64_t least = run_length ? (decoded + pcx_run_count_mask - 1) / pcx_run_count_mask * 2 : decoded;
    if (length - pcx_header_size < least)
        return pixels_ended(in, header);
    return sheet_ok();
}

// Empty when a line of `bytes_per_line` holds the picture's width.
std::string line_fault(const pcx_header &header)
{
    if (header.bytes_per_line >= line_bytes_needed(header))
        return {};
    return "its " + std::to_string(header.bytes_per_line) + " bytes per line are fewer than the " +
           std::to_string(line_bytes_needed(header)) + " that " + std::to_string(picture_width(header)) +
           " pixels need";
}

// The why of a refused picture, for a reader that takes any of the editors' kinds.
std::string colour_picture_fault(const pcx_header &header)
{
    const std::string window = window_fault(header);
    if (!window.empty())
        return window;
    if (!is_colour_picture_kind(header))
        return "it has " + bits_and_planes(header) +
               ", which is not read (8 bits in 1, 3 or 4 planes, 1 bit in 1 to 4 planes, 4 bits in 1 plane)";
    if (header.encoding > 1)
        return "its encoding field is " + std::to_string(header.encoding) + ", neither 1 (run-length) nor 0 (none)";
    return line_fault(header);
}

// The colours that the index of a 1-bit or 4-bit picture selects.
sheet_palette header_colours(const pcx_header &header)
{
    sheet_palette colours;
    std::copy(header.ega_palette.begin(), header.ega_palette.end(), colours.rgb.begin());
    if (header.bits_per_pixel != 1 || header.planes != 1)
        return colours;
    const auto all_zero = [&colours](size_t from, size_t to) {
        return std::all_of(colours.rgb.begin() + static_cast<long>(from), colours.rgb.begin() + static_cast<long>(to),
                           [](uint8_t c) { return c == 0; });
    };
    const uint8_t black_white[6] = {0, 0, 0, 255, 255, 255};
    const uint8_t white_black[6] = {255, 255, 255, 0, 0, 0};
    // Writers that leave the header's palette empty mean black and white.
    if (all_zero(0, 6))
        std::copy(black_white, black_white + 6, colours.rgb.begin());
    // ImageMagick fills the header with the first 16 colours of the picture
    // it converted, which a two-colour palette would leave empty, and sets a
    // bit for black, clear for white, whatever those colours are.
    else if (!all_zero(6, pcx_ega_palette_size))
        std::copy(white_black, white_black + 6, colours.rgb.begin());
    return colours;
}

// The pixel's index in a line of `planes` planes of `stride` bytes each.
uint8_t line_index(const pcx_header &header, const std::vector<uint8_t> &line, size_t x)
{
    const size_t stride = header.bytes_per_line;
    if (header.bits_per_pixel == 8)
        return line[x];
    if (header.bits_per_pixel == 4)
        return static_cast<uint8_t>(x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 0x0f);
    uint8_t index = 0;
    for (size_t plane = 0; plane < header.planes; ++plane)
        index = static_cast<uint8_t>(index | (((line[plane * stride + x / 8] >> (7 - x % 8)) & 1) << plane));
    return index;
}

} // namespace

sheet_result read_sheet_picture(const std::string &path, sheet_canvas &canvas)
{
    stream_handle file;
    const sheet_result opened = open_input_file(path, file);
    if (opened.status != sheet_status::ok)
        return opened;
    FILE *in = file.get();

    const char *not_sheet = "it is not an 8-bit, one-plane PCX picture";
    pcx_header header;
    sheet_result result = read_pcx_header(in, path, header, not_sheet);
    if (result.status != sheet_status::ok)
        return result;
    // Editors write their own version and resolution, so only the fields that
    // decide the pixel layout are checked.
    const bool sheet_kind = header.bits_per_pixel == 8 && header.planes == 1;
    if (!sheet_kind && colour_picture_fault(header).empty())
        return sheet_failure(sheet_status::bad_input,
                             "it has " + bits_and_planes(header) + ", not 8 in 1 plane\n" + build_through_palette_hint);
    if (!sheet_kind)
        return sheet_failure(sheet_status::bad_input, not_sheet);
    std::string fault = window_fault(header);
    if (fault.empty())
        fault = line_fault(header);
    if (!fault.empty())
        return sheet_failure(sheet_status::bad_input, fault);

    // The encoding field is not looked at: a sheet is always run-length
    // encoded. Bytes past the width pad a line and are not pixels.
    result = check_pixel_room(in, header, true);
    if (result.status != sheet_status::ok)
        return result;
    pcx_pixel_stream pixels{in};
    resize_sheet_canvas(canvas, picture_width(header), picture_height(header));
    const size_t width = static_cast<size_t>(canvas.width);
    uint8_t byte = 0;
    for (size_t row = 0; row < static_cast<size_t>(canvas.height); ++row)
        for (size_t x = 0; x < header.bytes_per_line; ++x) {
            if (!next_pixel_byte(pixels, byte))
                return pixels_ended(in, header);
            if (x < width)
                canvas.bytes[row * width + x] = byte;
        }
    return sheet_ok();
}

// An indexed picture's palette, from its end or its header.
static sheet_result take_pcx_palette(FILE *in, const pcx_header &header, sheet_colour_picture &picture)
{
    if (header.bits_per_pixel == 8) {
        sheet_result result = read_end_palette(in, picture.palette);
        if (result.status == sheet_status::bad_input)
            result.reason = "it has 8 bits per pixel in 1 plane but does not end in a 256-colour palette";
        if (result.status != sheet_status::ok)
            return result;
    } else {
        picture.palette = header_colours(header);
    }
    return sheet_ok();
}

sheet_result read_sheet_colour_picture(const std::string &path, sheet_colour_picture &picture)
{
    stream_handle file;
    const sheet_result opened = open_input_file(path, file);
    if (opened.status != sheet_status::ok)
        return opened;
    FILE *in = file.get();

    pcx_header header;
    sheet_result result = read_pcx_header(in, path, header, "it is not a PCX picture");
    if (result.status != sheet_status::ok)
        return result;
    const std::string fault = colour_picture_fault(header);
    if (!fault.empty())
        return sheet_failure(sheet_status::bad_input, fault);
    result = check_pixel_room(in, header, header.encoding == 1);
    if (result.status != sheet_status::ok)
        return result;
    resize_sheet_canvas(picture.indices, picture_width(header), picture_height(header));
    const size_t width = static_cast<size_t>(picture.indices.width);
    picture.bits_per_pixel = header.bits_per_pixel;
    picture.planes = header.planes;
    picture.indexed = header.bits_per_pixel != 8 || header.planes == 1;
    // An indexed picture's colours are its palette's: no copy of them is
    // kept; a truecolour one's start in a table of its own.
    std::vector<uint8_t>().swap(picture.rgb);
    if (!picture.indexed)
        picture.palette = sheet_palette();
    picture.alpha.clear();
    colour_table table;

    pcx_pixel_stream pixels{in, header.encoding == 1};
    std::vector<uint8_t> line(static_cast<size_t>(header.planes) * header.bytes_per_line);
    const size_t stride = header.bytes_per_line;
    for (size_t row = 0; row < static_cast<size_t>(picture.indices.height); ++row) {
        for (uint8_t &byte : line)
            if (!next_pixel_byte(pixels, byte))
                return pixels_ended(in, header);
        for (size_t x = 0; x < width; ++x) {
            const size_t p = row * width + x;
            if (picture.indexed) {
                picture.indices.bytes[p] = line_index(header, line, x);
            } else {
                // Red, green and blue planes; a fourth, alpha, is passed over.
                const uint8_t rgb[3] = {line[x], line[stride + x], line[2 * stride + x]};
                set_truecolour_pixel(picture, table, p, rgb);
            }
        }
    }

    if (!picture.indexed)
        return sheet_ok();
    return take_pcx_palette(in, header, picture);
}
