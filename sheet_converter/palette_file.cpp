// SPDX-License-Identifier: MIT
#include "palette_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

#include "sheet_png.h"
#include "stream_handle.h"

namespace {

constexpr size_t counted_palette_size = 772;
constexpr size_t counted_palette_count_at = sheet_palette_size;
static_assert(counted_palette_count_at + 2 + 2 == counted_palette_size, "the trailer is a count and an index");

const char png_signature[] = "\x89PNG\r\n\x1a\n";
const char jasc_signature[] = "JASC-PAL";
const char gimp_signature[] = "GIMP Palette";
constexpr size_t longest_signature = sizeof gimp_signature - 1;

const char known_kinds[] = "it is not a palette file of a kind that is read\n"
                           "those are a file that ends in a 256-colour PCX palette, a PNG picture,\n"
                           "a JASC-PAL or GIMP palette, or 768 bytes of red, green, blue (772 with a colour count)";

bool starts_with(const std::string &head, const char *signature)
{
    return head.compare(0, std::strlen(signature), signature) == 0;
}

// A text palette read line by line; `number` counts from 1 the line last read.
struct text_lines {
    FILE *in = nullptr;
    uint64_t number = 0;
    std::string line;
};

sheet_result at_line(const text_lines &text, const std::string &wrong)
{
    return sheet_failure(sheet_status::bad_input, "line " + std::to_string(text.number) + ": " + wrong);
}

// The next line without its line end, "\n" or "\r\n"; `got` is false at the
// end of the file.
sheet_result next_line(text_lines &text, bool &got)
{
    text.line.clear();
    got = false;
    errno = 0;
    int c = std::getc(text.in);
    if (c == EOF)
        return std::ferror(text.in) ? short_read(text.in) : sheet_ok();
    got = true;
    ++text.number;
    for (; c != EOF && c != '\n'; c = std::getc(text.in)) {
        if (text.line.size() == palette_line_max + 1)
            return at_line(text, "the line is longer than " + std::to_string(palette_line_max) + " characters");
        text.line.push_back(static_cast<char>(c));
    }
    if (std::ferror(text.in))
        return short_read(text.in);
    if (!text.line.empty() && text.line.back() == '\r')
        text.line.pop_back();
    if (text.line.size() > palette_line_max)
        return at_line(text, "the line is longer than " + std::to_string(palette_line_max) + " characters");
    return sheet_ok();
}

// The next line, which must be there: bad_input naming what it should hold.
sheet_result required_line(text_lines &text, const char *what)
{
    bool got = false;
    sheet_result result = next_line(text, got);
    if (result.status == sheet_status::ok && !got)
        return sheet_failure(sheet_status::bad_input, std::string("it ends before its ") + what);
    return result;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

size_t skip_spaces(const std::string &line, size_t at)
{
    while (at < line.size() && is_space(line[at]))
        ++at;
    return at;
}

bool is_blank_line(const std::string &line)
{
    return skip_spaces(line, 0) == line.size();
}

// A decimal number from `at`, after any spaces, of at most `max`, that ends
// the line or is followed by a space.
bool read_decimal(const std::string &line, size_t &at, uint32_t max, uint32_t &value)
{
    at = skip_spaces(line, at);
    const size_t first = at;
    value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = value * 10 + static_cast<uint32_t>(line[at] - '0');
        if (value > max)
            return false;
    }
    return at > first && (at == line.size() || is_space(line[at]));
}

// Red, green and blue from the start of the line into entry n; `at` is left
// after the blue.
bool read_colour(const std::string &line, size_t &at, sheet_palette &palette, size_t n)
{
    at = 0;
    for (size_t c = 0; c < 3; ++c) {
        uint32_t value = 0;
        if (!read_decimal(line, at, 255, value))
            return false;
        palette.rgb[3 * n + c] = static_cast<uint8_t>(value);
    }
    return true;
}

// The first line, which the file's first bytes show to start with the
// signature; it must hold the signature alone.
sheet_result read_signature_line(text_lines &text, const char *signature)
{
    bool got = false;
    sheet_result result = next_line(text, got);
    if (result.status == sheet_status::ok && text.line != signature)
        return at_line(text, std::string("the line is not \"") + signature + "\" alone");
    return result;
}

const char colour_line[] = "a colour line is three whole numbers from 0 to 255: red, green, blue";

// JASC-PAL, as Paint Shop Pro writes it: the lines "JASC-PAL", "0100" and the
// colour count, then one line of red, green, blue per colour.
sheet_result read_jasc_palette(FILE *in, sheet_palette &palette)
{
    text_lines text;
    text.in = in;
    bool got = false;
    sheet_result result = read_signature_line(text, jasc_signature);
    if (result.status == sheet_status::ok)
        result = required_line(text, "version");
    if (result.status == sheet_status::ok && text.line != "0100")
        return at_line(text, "the version is not 0100");
    if (result.status == sheet_status::ok)
        result = required_line(text, "colour count");
    if (result.status != sheet_status::ok)
        return result;
    uint32_t count = 0;
    size_t at = 0;
    if (!read_decimal(text.line, at, 256, count) || !is_blank_line(text.line.substr(at)) || count == 0)
        return at_line(text, "the colour count is not a whole number from 1 to 256");
    for (size_t n = 0; n < count; ++n) {
        result = next_line(text, got);
        if (result.status != sheet_status::ok)
            return result;
        if (!got)
            return sheet_failure(sheet_status::bad_input, "it ends after " + std::to_string(n) + " of its " +
                                                              std::to_string(count) + " colours");
        if (!read_colour(text.line, at, palette, n) || !is_blank_line(text.line.substr(at)))
            return at_line(text, colour_line);
    }
    for (;;) {
        result = next_line(text, got);
        if (result.status != sheet_status::ok || !got)
            return result;
        if (!is_blank_line(text.line))
            return at_line(text, "there is more after its " + std::to_string(count) + " colours");
    }
}

// A GIMP palette: the line "GIMP Palette", then lines of red, green, blue,
// each maybe followed by a name. Comments start with "#"; the "Name:" and
// "Columns:" lines before the colours are for display and not looked at.
sheet_result read_gimp_palette(FILE *in, sheet_palette &palette)
{
    text_lines text;
    text.in = in;
    bool got = false;
    sheet_result result = read_signature_line(text, gimp_signature);
    if (result.status != sheet_status::ok)
        return result;
    size_t count = 0;
    for (;;) {
        result = next_line(text, got);
        if (result.status != sheet_status::ok)
            return result;
        if (!got)
            break;
        const std::string &line = text.line;
        const size_t first = skip_spaces(line, 0);
        if (first == line.size() || line[first] == '#')
            continue;
        if (count == 0 && (starts_with(line, "Name:") || starts_with(line, "Columns:")))
            continue;
        if (count == 256)
            return at_line(text, "it holds more than 256 colours");
        size_t at = 0;
        if (!read_colour(line, at, palette, count))
            return at_line(text, std::string(colour_line) + ", then maybe a name");
        ++count;
    }
    if (count == 0)
        return sheet_failure(sheet_status::bad_input, "it holds no colours");
    return sheet_ok();
}

// 768 bytes of colours, and in a 772-byte file the count of those in use.
sheet_result read_raw_palette(FILE *in, uint64_t length, sheet_palette &palette)
{
    uint8_t bytes[counted_palette_size];
    const size_t size = length == sheet_palette_size ? sheet_palette_size : counted_palette_size;
    errno = 0;
    if (fseeko(in, 0, SEEK_SET) != 0 || std::fread(bytes, 1, size, in) != size)
        return short_read(in);
    std::copy(bytes, bytes + sheet_palette_size, palette.rgb.begin());
    if (size == sheet_palette_size)
        return sheet_ok();
    const size_t count = size_t{bytes[counted_palette_count_at]} << 8 | bytes[counted_palette_count_at + 1];
    if (count == 0 || count > 256)
        return sheet_failure(sheet_status::bad_input, "it is 772 bytes, 768 of colours and a colour count of " +
                                                          std::to_string(count) + ", not 1 to 256");
    std::fill(palette.rgb.begin() + static_cast<long>(3 * count), palette.rgb.end(), 0);
    return sheet_ok();
}

} // namespace

sheet_result load_sheet_palette(const std::string &path, sheet_palette &palette, std::vector<std::string> *warnings)
{
    stream_handle file;
    sheet_result result = open_input_file(path, file);
    if (result.status != sheet_status::ok)
        return result;
    FILE *in = file.get();
    uint64_t length = 0;
    result = measure_file_length(in, length);
    if (result.status != sheet_status::ok)
        return result;
    std::string head(longest_signature, '\0');
    errno = 0;
    head.resize(std::fread(&head[0], 1, head.size(), in));
    if (std::ferror(in))
        return short_read(in);
    if (std::fseek(in, 0, SEEK_SET) != 0)
        return sheet_failure(sheet_status::read_failed, system_reason("seek failed"));
    palette.rgb.fill(0);

    // Signatures come first: the byte 769 from the end of a PNG picture or a
    // text palette is 12 by chance, not as a PCX palette's marker.
    if (starts_with(head, png_signature)) {
        read_png_palette(path, palette, result, warnings);
        return result;
    }
    if (starts_with(head, jasc_signature))
        return read_jasc_palette(in, palette);
    if (starts_with(head, gimp_signature))
        return read_gimp_palette(in, palette);
    result = read_end_palette(in, palette);
    if (result.status != sheet_status::bad_input)
        return result;
    if (length == sheet_palette_size || length == counted_palette_size)
        return read_raw_palette(in, length, palette);
    return sheet_failure(sheet_status::bad_input, known_kinds);
}
