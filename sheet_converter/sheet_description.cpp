// SPDX-License-Identifier: MIT
#include "sheet_description.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>

#include "stream_handle.h"

sheet_result write_sheet_description(const std::string &path, const gob_bank &bank,
                                     const std::vector<sheet_placement> &placements)
{
    stream_handle file = open_file(path, "w");
    if (!file)
        return sheet_failure(sheet_status::cannot_open);
    FILE *out = file.get();
    errno = 0;
    bool failed = std::fprintf(out, "num_images: %i\n\n", static_cast<int>(bank.num_images)) < 0;
    for (const sheet_placement &place : placements) {
        if (failed)
            break;
        const size_t i = static_cast<size_t>(place.index);
        failed = std::fprintf(out, "image: %i\nx: %i\ny: %i\nwidth: %i\nheight: %i\nhotspot_x: %i\nhotspot_y: %i\n\n",
                              static_cast<int>(place.index + 1), static_cast<int>(place.x),
                              static_cast<int>(place.y), static_cast<int>(bank.width[i]),
                              static_cast<int>(bank.height[i]), static_cast<int>(bank.hotspot_x[i]),
                              static_cast<int>(bank.hotspot_y[i])) < 0;
    }
    if (failed)
        return sheet_failure(sheet_status::write_failed, system_reason("write failed"));
    return close_written_file(file);
}

static int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

bool parse_whole_number(const std::string &text, int32_t &value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int base = 10;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    } else if (at < text.size() && text[at] == '0') {
        base = 8;
    }
    if (at == text.size())
        return false;
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        int digit = digit_value(text[at]);
        if (digit >= base)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > limit)
            return false;
    }
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

namespace {

enum class token_kind { none, word, too_long };

struct description_reader {
    FILE *in = nullptr;
    bool declared = false;      // a "num_images:" line has been read
    int32_t current = 0;        // image index from 0
    int32_t x = 0;
    int32_t y = 0;
    std::vector<bool> cut;      // image has been cut by its "hotspot_y:" line
};

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next white-space-delimited token; one longer than the key buffer is
// read to its end but not kept.
token_kind next_token(FILE *in, std::string &token)
{
    token.clear();
    int c;
    do
        c = std::getc(in);
    while (c != EOF && is_blank(c));
    if (c == EOF)
        return token_kind::none;
    bool too_long = false;
    for (; c != EOF && !is_blank(c); c = std::getc(in)) {
        if (token.size() == sheet_key_max)
            too_long = true;
        else
            token.push_back(static_cast<char>(c));
    }
    return too_long ? token_kind::too_long : token_kind::word;
}

std::string quoted(const std::string &key)
{
    return "\"" + key + "\"";
}

std::string image_name(int32_t index)
{
    return "image " + std::to_string(index + 1);
}

bool in_gob_range(int32_t value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

// An empty string when the rectangle lies on the canvas.
std::string cut_image(const description_reader &state, const sheet_canvas &canvas, gob_bank &bank)
{
    const size_t i = static_cast<size_t>(state.current);
    const int64_t width = bank.width[i];
    const int64_t height = bank.height[i];
    if (state.x < 0 || state.y < 0 || state.x + width > sheet_width || state.y + height > sheet_height)
        return image_name(state.current) + ": the " + std::to_string(width) + " x " + std::to_string(height) +
               " rectangle at " + std::to_string(state.x) + ", " + std::to_string(state.y) +
               " reaches outside the 400 x 256 sheet";
    std::vector<uint8_t> block(static_cast<size_t>(width * height));
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t *row = &canvas.bytes[static_cast<size_t>((state.y + r) * sheet_width + state.x)];
        std::copy(row, row + width, block.begin() + r * width);
    }
    bank.pixels[i] = std::move(block);
    return {};
}

// Acts on one key and its value; returns what is wrong, or an empty string.
std::string apply_key(description_reader &state, const std::string &key, int32_t value,
                      const sheet_canvas &canvas, gob_bank &bank)
{
    if (key == "num_images:") {
        if (bank.num_images != 0)
            return "a second \"num_images:\" line after a count of " + std::to_string(bank.num_images);
        if (value < 0)
            return "the image count " + std::to_string(value) + " is negative";
        if (value > gob_max_images)
            return "the image count " + std::to_string(value) + " is more than a GOB file holds (32767)";
        make_room_for_images(bank, value);
        state.cut.assign(static_cast<size_t>(value), false);
        state.declared = true;
        return {};
    }
    if (key == "x:") {
        state.x = value;
        return {};
    }
    if (key == "y:") {
        state.y = value;
        return {};
    }
    const bool image_key = key == "image:" || key == "width:" || key == "height:" || key == "hotspot_x:" ||
                           key == "hotspot_y:";
    if (!image_key)
        return {};
    if (!state.declared)
        return quoted(key) + " comes before any \"num_images:\" line";
    const std::string declared = " is not one of the " + std::to_string(bank.num_images) + " images declared";
    if (key == "image:") {
        if (value < 1 || value > bank.num_images)
            return "image " + std::to_string(value) + declared;
        state.current = value - 1;
        return {};
    }
    const int32_t index = state.current;
    if (index >= bank.num_images)
        return image_name(index) + declared;

    const size_t i = static_cast<size_t>(index);
    if (key == "width:" || key == "height:") {
        if (state.cut[i])
            return image_name(index) + ": " + quoted(key) + " comes after its \"hotspot_y:\" line";
        if (value < 0)
            return image_name(index) + ": " + quoted(key) + " " + std::to_string(value) + " is negative";
        (key == "width:" ? bank.width : bank.height)[i] = value;
        return {};
    }
    if (!in_gob_range(value))
        return image_name(index) + ": " + quoted(key) + " " + std::to_string(value) +
               " is outside -32768 to 32767";
    if (key == "hotspot_x:") {
        bank.hotspot_x[i] = value;
        return {};
    }
    bank.hotspot_y[i] = value;
    std::string wrong = cut_image(state, canvas, bank);
    if (wrong.empty())
        state.cut[i] = true;
    return wrong;
}

sheet_result parse_error(const std::string &path, const std::string &wrong)
{
    std::printf("Parse error in %s\n%s\n", path.c_str(), wrong.c_str());
    return sheet_failure(sheet_status::parse_error, wrong);
}

} // namespace

sheet_result read_sheet_description(const std::string &path, const sheet_canvas &canvas, gob_bank &bank)
{
    stream_handle file = open_file(path, "r");
    if (!file)
        return sheet_failure(sheet_status::cannot_open);
    make_room_for_images(bank, 0);
    description_reader state;
    state.in = file.get();

    std::string key;
    std::string value_text;
    for (;;) {
        errno = 0;
        token_kind kind = next_token(state.in, key);
        if (kind == token_kind::none)
            break;
        if (kind == token_kind::too_long)
            return parse_error(path, "a word is longer than 1023 characters");
        kind = next_token(state.in, value_text);
        if (std::ferror(state.in))
            break;
        int32_t value = 0;
        if (kind == token_kind::none)
            return parse_error(path, quoted(key) + " has no value");
        if (kind == token_kind::too_long || !parse_whole_number(value_text, value))
            return parse_error(path, quoted(key) + " has a value that is not a whole number within 32 bits");
        std::string wrong = apply_key(state, key, value, canvas, bank);
        if (!wrong.empty())
            return parse_error(path, wrong);
    }
    if (std::ferror(state.in))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));

    for (int32_t i = 0; i < bank.num_images; ++i)
        if (!state.cut[static_cast<size_t>(i)])
            return parse_error(path, image_name(i) + " is declared but no record completes it with a "
                                                     "\"hotspot_y:\" line");
    return sheet_ok();
}
