// SPDX-License-Identifier: MIT
// libpng reports an error by calling back and jumping to the setjmp of the
// call that is running. The functions that hold such a setjmp keep only plain
// values in their frames, so that the jump skips no destructor: the streams,
// buffers and libpng's own structures belong to their callers.
#include "sheet_png.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>
#include <vector>

#include "colour_name.h"
#include "picture_kind.h"
#include "stream_handle.h"

namespace {

constexpr size_t png_signature_size = 8;

// What libpng's callbacks tell the call that ran it.
struct png_io {
    FILE *file = nullptr;
    bool system_failed = false; // a read or write failed; `reason` is the system's text
    bool ended = false;         // the file ended before libpng had what it needed
    char reason[256] = {};
};

void record_reason(png_io &io, const char *text)
{
    std::snprintf(io.reason, sizeof io.reason, "%s", text);
}

void on_png_error(png_structp png, png_const_charp message)
{
    png_io *io = static_cast<png_io *>(png_get_error_ptr(png));
    if (!io->system_failed && !io->ended)
        record_reason(*io, message);
    png_longjmp(png, 1);
}

// A warning is about a picture libpng still reads as it is; messages of its
// own would only go to a channel this program does not use.
void on_png_warning(png_structp, png_const_charp) {}

void read_png_bytes(png_structp png, png_bytep bytes, size_t count)
{
    png_io *io = static_cast<png_io *>(png_get_io_ptr(png));
    errno = 0;
    if (std::fread(bytes, 1, count, io->file) == count)
        return;
    if (std::ferror(io->file)) {
        io->system_failed = true;
        record_reason(*io, errno != 0 ? std::strerror(errno) : "read failed");
    } else {
        io->ended = true;
    }
    png_error(png, "read failed");
}

void write_png_bytes(png_structp png, png_bytep bytes, size_t count)
{
    png_io *io = static_cast<png_io *>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(bytes, 1, count, io->file) == count)
        return;
    io->system_failed = true;
    record_reason(*io, errno != 0 ? std::strerror(errno) : "write failed");
    png_error(png, "write failed");
}

// The caller flushes the stream once libpng is done.
void flush_png(png_structp) {}

struct png_read_handle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_read_handle() = default;
    png_read_handle(const png_read_handle &) = delete;
    png_read_handle &operator=(const png_read_handle &) = delete;
    ~png_read_handle()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

struct png_write_handle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_write_handle() = default;
    png_write_handle(const png_write_handle &) = delete;
    png_write_handle &operator=(const png_write_handle &) = delete;
    ~png_write_handle()
    {
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

// libpng, set to read the stream after its signature.
void start_png_read(png_read_handle &reader, png_io &io)
{
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, on_png_error, on_png_warning);
    if (reader.png == nullptr || (reader.info = png_create_info_struct(reader.png)) == nullptr)
        throw std::bad_alloc();
    png_set_read_fn(reader.png, &io, read_png_bytes);
    png_set_sig_bytes(reader.png, static_cast<int>(png_signature_size));
}

sheet_result png_failure(const png_io &io)
{
    if (io.system_failed)
        return sheet_failure(sheet_status::read_failed, io.reason);
    if (io.ended)
        return sheet_failure(sheet_status::bad_input, "the file ends before the picture does");
    return sheet_failure(sheet_status::bad_input, std::string("libpng finds it damaged: ") + io.reason);
}

// Reads the first bytes of the stream; `is_png` tells whether they are a PNG
// signature.
sheet_result read_png_signature(FILE *in, bool &is_png)
{
    png_byte signature[png_signature_size];
    errno = 0;
    const size_t got = std::fread(signature, 1, sizeof signature, in);
    if (got != sizeof signature && std::ferror(in))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    is_png = got == sizeof signature && png_sig_cmp(signature, 0, sizeof signature) == 0;
    return sheet_ok();
}

struct png_header_facts {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int channels = 0;
    int palette_entries = 0;
    sheet_palette palette; // black past its entries
    bool has_transparency = false;
    std::array<uint8_t, 256> entry_alpha{}; // an indexed picture's opacity of each entry
};

// Everything before the pixels. False when libpng failed.
bool read_png_header(png_structp png, png_infop info, png_header_facts &facts)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_read_info(png, info);
    facts.width = png_get_image_width(png, info);
    facts.height = png_get_image_height(png, info);
    facts.bit_depth = png_get_bit_depth(png, info);
    facts.colour_type = png_get_color_type(png, info);
    facts.channels = png_get_channels(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0 && entries != nullptr) {
        facts.palette_entries = std::min(count, 256);
        for (int n = 0; n < facts.palette_entries; ++n) {
            facts.palette.rgb[3 * static_cast<size_t>(n)] = entries[n].red;
            facts.palette.rgb[3 * static_cast<size_t>(n) + 1] = entries[n].green;
            facts.palette.rgb[3 * static_cast<size_t>(n) + 2] = entries[n].blue;
        }
    }
    facts.entry_alpha.fill(255);
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alpha, &alpha_count, &colour) != 0) {
        facts.has_transparency = true;
        if (facts.colour_type == PNG_COLOR_TYPE_PALETTE && alpha != nullptr)
            for (int n = 0; n < std::min(alpha_count, 256); ++n)
                facts.entry_alpha[static_cast<size_t>(n)] = alpha[n];
    }
    return true;
}

// Sets libpng to decode the pixels: an indexed picture as one index a byte,
// any other as red, green, blue and alpha of 8 bits each. `layout_ok` is
// false when libpng would not give rows of `row_bytes`; `passes` counts the
// passes of an interlaced picture, whose rows are only whole at the last.
// False when libpng failed.
bool start_png_pixels(png_structp png, png_infop info, int colour_type, size_t row_bytes, bool &layout_ok, int &passes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
    } else {
        png_set_scale_16(png);
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout_ok = png_get_rowbytes(png, info) == row_bytes;
    return true;
}

// Decodes every row at once. False when libpng failed.
bool read_png_rows(png_structp png, png_bytep *rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// Decodes the next row of a picture that is not interlaced. False when
// libpng failed.
bool read_png_row(png_structp png, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

// Reads on to the end of the file, so that damage after the pixels is found
// too. False when libpng failed.
bool end_png_read(png_structp png)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_end(png, nullptr);
    return true;
}

// Decodes the pixels into the rows, as start_png_pixels sets them out, and
// reads on to the end of the file. False when libpng failed.
bool read_png_pixels(png_structp png, png_infop info, int colour_type, png_bytep *rows, size_t row_bytes,
                     bool &layout_ok)
{
    int passes = 1;
    if (!start_png_pixels(png, info, colour_type, row_bytes, layout_ok, passes))
        return false;
    return !layout_ok || (read_png_rows(png, rows) && end_png_read(png));
}

const char *png_kind_name(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
        return "a greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "a greyscale and alpha";
    case PNG_COLOR_TYPE_RGB:
        return "an RGB";
    default:
        return "an RGBA";
    }
}

// The canvas's rows as libpng writes them. False when libpng failed.
// An indexed picture of the 256 `entries`, one byte a pixel, or without
// entries an RGB one of three.
bool write_png_rows(png_structp png, png_infop info, const png_color *entries, int32_t width, int32_t height,
                    const uint8_t *bytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 entries != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (entries != nullptr)
        png_set_PLTE(png, info, entries, 256);
    png_write_info(png, info);
    const size_t row_bytes = static_cast<size_t>(width) * (entries != nullptr ? 1 : 3);
    for (size_t row = 0; row < static_cast<size_t>(height); ++row)
        png_write_row(png, bytes + row * row_bytes);
    png_write_end(png, info);
    return true;
}

// A PNG file being read: the stream, what libpng's callbacks report, and
// libpng's structures, in the order they must be let go of in reverse.
struct png_file_read {
    stream_handle file;
    png_io io;
    png_read_handle reader;
    png_header_facts facts;
    uint64_t length = 0; // of the file
};

// Opens the file and, when it begins as a PNG does, reads everything before
// the pixels. `is_png` false: the result is ok, or the failure to open or
// read the file; true: ok, or libpng's failure.
sheet_result open_png(const std::string &path, png_file_read &read, bool &is_png)
{
    is_png = false;
    sheet_result result = open_input_file(path, read.file);
    if (result.status != sheet_status::ok)
        return result;
    result = measure_file_length(read.file.get(), read.length);
    if (result.status != sheet_status::ok)
        return result;
    result = read_png_signature(read.file.get(), is_png);
    if (!is_png)
        return result;
    read.io.file = read.file.get();
    start_png_read(read.reader, read.io);
    if (!read_png_header(read.reader.png, read.reader.info, read.facts))
        return png_failure(read.io);
    return sheet_ok();
}

// A picture no larger than a sheet may be, in a file that can hold it.
sheet_result check_png_size(const png_header_facts &facts, uint64_t length)
{
    const std::string size_fault = sheet_size_fault(facts.width, facts.height);
    if (!size_fault.empty())
        return sheet_failure(sheet_status::bad_input, size_fault);
    // Deflate packs at most 1032 bytes into one, so a file too short for its
    // pixels even so is found before room is made for them.
    const uint64_t line_bytes =
        (uint64_t{facts.width} * static_cast<uint64_t>(facts.channels * facts.bit_depth) + 7) / 8;
    if (length * 1032 < line_bytes * facts.height)
        return sheet_failure(sheet_status::bad_input, "the file ends before the picture does");
    return sheet_ok();
}

} // namespace

static sheet_result write_png(FILE *stream, const png_color *entries, int32_t width, int32_t height,
                              const uint8_t *bytes)
{
    png_io io;
    io.file = stream;
    png_write_handle writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_png_error, on_png_warning);
    if (writer.png == nullptr || (writer.info = png_create_info_struct(writer.png)) == nullptr)
        throw std::bad_alloc();
    png_set_write_fn(writer.png, &io, write_png_bytes, flush_png);
    if (!write_png_rows(writer.png, writer.info, entries, width, height, bytes))
        return sheet_failure(sheet_status::write_failed, io.reason);
    return sheet_ok();
}

sheet_result write_png_sheet(FILE *stream, const sheet_canvas &canvas, const sheet_palette *palette)
{
    const sheet_palette ramp = default_sheet_palette();
    const sheet_palette &colours = palette != nullptr ? *palette : ramp;
    std::array<png_color, 256> entries{};
    for (size_t n = 0; n < entries.size(); ++n)
        entries[n] = png_color{colours.rgb[3 * n], colours.rgb[3 * n + 1], colours.rgb[3 * n + 2]};
    return write_png(stream, entries.data(), canvas.width, canvas.height, canvas.bytes.data());
}

sheet_result write_png_rgb(FILE *stream, int32_t width, int32_t height, const std::vector<uint8_t> &rgb)
{
    return write_png(stream, nullptr, width, height, rgb.data());
}

// The facts of the picture that its pixels do not tell, and room for them:
// an indexed picture's colours are those of its palette, and only a picture
// that holds transparency keeps each pixel's opacity.
static void start_png_picture(const png_header_facts &facts, sheet_colour_picture &picture)
{
    const bool indexed = facts.colour_type == PNG_COLOR_TYPE_PALETTE;
    picture.indexed = indexed;
    picture.bits_per_pixel = static_cast<uint8_t>(facts.bit_depth);
    picture.planes = static_cast<uint8_t>(facts.channels);
    picture.palette_entries = facts.palette_entries;
    picture.transparency_chunk = facts.has_transparency;
    resize_sheet_canvas(picture.indices, static_cast<int32_t>(facts.width), static_cast<int32_t>(facts.height));
    // A truecolour picture's colours start in a table of its own (see
    // set_truecolour_pixel).
    picture.palette = indexed ? facts.palette : sheet_palette();
    std::vector<uint8_t>().swap(picture.rgb);
    std::vector<uint8_t>().swap(picture.alpha);
}

// Takes one decoded RGBA row: its colours, and its opacities once a pixel
// that is not opaque shows that the picture needs them.
static void take_rgba_row(const uint8_t *line, size_t row, sheet_colour_picture &picture, colour_table &table)
{
    const size_t width = static_cast<size_t>(picture.indices.width);
    for (size_t x = 0; x < width; ++x) {
        const size_t p = row * width + x;
        set_truecolour_pixel(picture, table, p, line + 4 * x);
        const uint8_t opacity = line[4 * x + 3];
        if (opacity != 255 && picture.alpha.empty())
            picture.alpha.assign(sheet_pixel_count(picture.indices), 255);
        if (!picture.alpha.empty())
            picture.alpha[p] = opacity;
    }
}

// An indexed picture's opacities, from its entries', kept only when some
// pixel is not opaque; when its colours are asked for, an index past its
// palette is bad_input.
static sheet_result check_png_indices(const png_header_facts &facts, png_sheet_use use, sheet_colour_picture &picture)
{
    const size_t width = facts.width;
    const std::vector<uint8_t> &indices = picture.indices.bytes;
    // Only the indices are taken as they are; a colour needs its entry.
    if (use == png_sheet_use::colours)
        for (size_t p = 0; p < indices.size(); ++p)
            if (indices[p] >= facts.palette_entries)
                return sheet_failure(sheet_status::bad_input,
                                     "the pixel at " + std::to_string(p % width) + ", " + std::to_string(p / width) +
                                         " has the index " + std::to_string(indices[p]) + ", past the " +
                                         std::to_string(facts.palette_entries) + " entries of its palette");
    if (!facts.has_transparency)
        return sheet_ok();
    if (std::any_of(indices.begin(), indices.end(),
                    [&facts](uint8_t index) { return facts.entry_alpha[index] != 255; })) {
        picture.alpha.resize(indices.size());
        for (size_t p = 0; p < indices.size(); ++p)
            picture.alpha[p] = facts.entry_alpha[indices[p]];
    }
    return sheet_ok();
}

// Decodes the pixels into the picture: an indexed one's straight into its
// indices, any other's a row at a time, or, interlaced, all at once.
static sheet_result read_png_picture(png_file_read &read, png_sheet_use use, sheet_colour_picture &picture)
{
    const png_header_facts &facts = read.facts;
    png_structp png = read.reader.png;
    const bool indexed = facts.colour_type == PNG_COLOR_TYPE_PALETTE;
    const size_t width = facts.width;
    const size_t row_bytes = (indexed ? 1 : 4) * width;
    bool layout_ok = false;
    int passes = 1;
    if (!start_png_pixels(png, read.reader.info, facts.colour_type, row_bytes, layout_ok, passes))
        return png_failure(read.io);
    if (!layout_ok)
        return sheet_failure(sheet_status::bad_input, "libpng does not decode it to whole pixels of 8 bits");
    start_png_picture(facts, picture);
    std::vector<uint8_t> rgba(indexed ? 0 : passes == 1 ? row_bytes : row_bytes * facts.height);
    std::vector<png_bytep> rows(indexed || passes > 1 ? facts.height : 0);
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = indexed ? picture.indices.bytes.data() + row * width : rgba.data() + row * row_bytes;
    if (!rows.empty() && !read_png_rows(png, rows.data()))
        return png_failure(read.io);
    colour_table table;
    for (size_t row = 0; !indexed && row < facts.height; ++row) {
        if (passes == 1 && !read_png_row(png, rgba.data()))
            return png_failure(read.io);
        take_rgba_row(passes == 1 ? rgba.data() : rows[row], row, picture, table);
    }
    if (!end_png_read(png))
        return png_failure(read.io);
    return indexed ? check_png_indices(facts, use, picture) : sheet_ok();
}

sheet_result read_png_sheet(const std::string &path, png_sheet_use use, sheet_colour_picture &picture)
{
    png_file_read read;
    bool is_png = false;
    const sheet_result opened = open_png(path, read, is_png);
    if (opened.status != sheet_status::ok)
        return opened;
    if (!is_png)
        return sheet_failure(sheet_status::bad_input, picture_kind_fault(path, true, "it is not a PNG picture"));
    const png_header_facts &facts = read.facts;
    const sheet_result sized = check_png_size(facts, read.length);
    if (sized.status != sheet_status::ok)
        return sized;
    const bool indexed = facts.colour_type == PNG_COLOR_TYPE_PALETTE;
    if (!indexed && use == png_sheet_use::indices)
        return sheet_failure(sheet_status::bad_input, std::string("it is ") + png_kind_name(facts.colour_type) +
                                                          " PNG of " + std::to_string(facts.bit_depth) +
                                                          " bits per channel, not an indexed one\n" +
                                                          build_through_palette_hint);
    return read_png_picture(read, use, picture);
}

bool png_palette_is(const std::string &path, const sheet_palette &palette)
{
    png_file_read read;
    bool is_png = false;
    const sheet_result opened = open_png(path, read, is_png);
    const png_header_facts &facts = read.facts;
    return is_png && opened.status == sheet_status::ok && facts.colour_type == PNG_COLOR_TYPE_PALETTE &&
           facts.palette_entries == 256 && !facts.has_transparency && facts.palette.rgb == palette.rgb;
}

namespace {

// The colours of a palette picture's pixels, each once, in the order the
// pixels show them first, row by row; `count` counts them all, also past 256.
struct pixel_colours {
    std::vector<uint32_t> first; // at most 257
    size_t count = 0;
    // A swatch of 256 equal cells, each of one colour, in rows of 16 or in
    // one row or column: each cell's colour, repeats kept. Empty otherwise.
    std::vector<uint32_t> cells;
};

// The colours of the cells of a picture laid out as 256 equal square
// cells (16 x 16, 256 x 1 or 1 x 256 of them) each of one colour; empty for
// any other picture. `colour_of(p)` is the colour of pixel p.
template <typename colour_reader>
std::vector<uint32_t> swatch_cells(uint32_t width, uint32_t height, colour_reader colour_of)
{
    for (const auto &[columns, rows] : {std::pair<uint32_t, uint32_t>{16, 16}, {256, 1}, {1, 256}}) {
        if (width % columns != 0 || height % rows != 0 || width / columns != height / rows)
            continue;
        const uint32_t side = width / columns;
        std::vector<uint32_t> cells;
        for (uint32_t cell = 0; cell < 256; ++cell) {
            const uint32_t left = cell % columns * side;
            const uint32_t top = cell / columns * side;
            const uint32_t colour = colour_of(size_t{top} * width + left);
            for (uint32_t y = top; y < top + side; ++y)
                for (uint32_t x = left; x < left + side; ++x)
                    if (colour_of(size_t{y} * width + x) != colour)
                        return {};
            cells.push_back(colour);
        }
        return cells;
    }
    return {};
}

// Reads the pixels of an open palette picture: an indexed one as the colours
// of its entries, any other as red, green and blue, its opacity not looked
// at. False when the picture is too large to read or libpng failed;
// `result` then says why.
bool read_pixel_colours(png_file_read &read, pixel_colours &colours, sheet_result &result)
{
    const png_header_facts &facts = read.facts;
    const uint64_t pixels = uint64_t{facts.width} * facts.height;
    if (pixels > png_palette_pixel_limit) {
        result = sheet_failure(sheet_status::bad_input, "it is " + std::to_string(facts.width) + " x " +
                                                            std::to_string(facts.height) +
                                                            " pixels, more than a palette picture may have (" +
                                                            std::to_string(png_palette_pixel_limit) + ")");
        return false;
    }
    const bool indexed = facts.colour_type == PNG_COLOR_TYPE_PALETTE;
    const size_t channels = indexed ? 1 : 4;
    const size_t row_bytes = channels * facts.width;
    std::vector<uint8_t> bytes(static_cast<size_t>(pixels) * channels);
    std::vector<png_bytep> rows(facts.height);
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = bytes.data() + row * row_bytes;
    bool layout_ok = false;
    if (!read_png_pixels(read.reader.png, read.reader.info, facts.colour_type, rows.data(), row_bytes, layout_ok)) {
        result = png_failure(read.io);
        return false;
    }
    if (!layout_ok) {
        result = sheet_failure(sheet_status::bad_input, "libpng does not decode it to whole pixels of 8 bits");
        return false;
    }
    const auto colour_of = [&](size_t p) {
        return indexed ? colour_at(&facts.palette.rgb[3 * size_t{bytes[p]}]) : colour_at(&bytes[4 * p]);
    };
    colours.cells = swatch_cells(facts.width, facts.height, colour_of);
    std::vector<bool> seen(size_t{1} << 24, false);
    for (size_t p = 0; p < pixels; ++p) {
        const uint32_t colour = colour_of(p);
        if (seen[colour])
            continue;
        seen[colour] = true;
        if (++colours.count <= 257)
            colours.first.push_back(colour);
    }
    return true;
}

// An indexed palette picture drawn as a swatch of its palette, whose editor
// stored the entries in another order than the swatch shows them.
void warn_of_swatch_order(const png_header_facts &facts, const pixel_colours &colours,
                          std::vector<std::string> &warnings)
{
    std::vector<uint32_t> entries;
    for (int n = 0; n < facts.palette_entries; ++n) {
        const uint32_t colour = colour_at(&facts.palette.rgb[3 * static_cast<size_t>(n)]);
        if (std::find(entries.begin(), entries.end(), colour) == entries.end())
            entries.push_back(colour);
    }
    std::vector<uint32_t> sorted_entries = entries;
    std::vector<uint32_t> sorted_pixels = colours.first;
    std::sort(sorted_entries.begin(), sorted_entries.end());
    std::sort(sorted_pixels.begin(), sorted_pixels.end());
    if (sorted_entries != sorted_pixels || entries == colours.first)
        return;
    size_t n = 0;
    while (entries[n] == colours.first[n])
        ++n;
    warnings.push_back("its pixels show the colours of its palette (PLTE) in another order than the palette holds "
                       "them; the palette's order was taken, in which colour " +
                       std::to_string(n + 1) + " is " + colour_name(entries[n]) + ", not " +
                       colour_name(colours.first[n]) +
                       " as in the pixels (a PNG without a palette is read in pixel "
                       "order)");
}

} // namespace

bool read_png_palette(const std::string &path, sheet_palette &palette, sheet_result &result,
                      std::vector<std::string> *warnings)
{
    png_file_read read;
    bool is_png = false;
    result = open_png(path, read, is_png);
    if (!is_png || result.status != sheet_status::ok)
        return is_png;
    const png_header_facts &facts = read.facts;
    pixel_colours colours;
    if (facts.palette_entries > 0) {
        palette = facts.palette;
        // The order is only looked at; pixels that cannot be read leave the
        // palette as it is.
        sheet_result pixels_read;
        if (warnings != nullptr && facts.colour_type == PNG_COLOR_TYPE_PALETTE &&
            read_pixel_colours(read, colours, pixels_read))
            warn_of_swatch_order(facts, colours, *warnings);
        return true;
    }
    if (!read_pixel_colours(read, colours, result))
        return true;
    if (!colours.cells.empty()) {
        for (size_t n = 0; n < 256; ++n) {
            palette.rgb[3 * n] = static_cast<uint8_t>(colours.cells[n] >> 16);
            palette.rgb[3 * n + 1] = static_cast<uint8_t>(colours.cells[n] >> 8);
            palette.rgb[3 * n + 2] = static_cast<uint8_t>(colours.cells[n]);
        }
        return true;
    }
    if (colours.count > 256) {
        result = sheet_failure(sheet_status::bad_input,
                               "it is a PNG picture without a palette (PLTE), read as a swatch of its pixels' "
                               "colours, but they are " +
                                   std::to_string(colours.count) + ", more than the 256 of a palette");
        return true;
    }
    if (warnings != nullptr)
        warnings->push_back("it is not a swatch of 256 equal cells of one colour each, so its " +
                            std::to_string(colours.count) +
                            " distinct colours were taken in pixel order: a colour that stands at several "
                            "entries of the game's palette is taken once, and the entries after it move up");
    for (size_t n = 0; n < colours.first.size(); ++n) {
        palette.rgb[3 * n] = static_cast<uint8_t>(colours.first[n] >> 16);
        palette.rgb[3 * n + 1] = static_cast<uint8_t>(colours.first[n] >> 8);
        palette.rgb[3 * n + 2] = static_cast<uint8_t>(colours.first[n]);
    }
    return true;
}
