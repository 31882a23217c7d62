// SPDX-License-Identifier: MIT
#include "sheet_description.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sheet_warnings.h"
#include "stream_handle.h"
#include "terminal_escape.h"

sheet_result write_sheet_description(FILE *out, const gob_bank &bank, const std::vector<sheet_placement> &placements,
                                     const sheet_palette *palette)
{
    errno = 0;
    bool failed = std::fprintf(out, "num_images: %i\n\n", static_cast<int>(bank.num_images)) < 0;
    for (const sheet_placement &place : placements) {
        if (failed)
            break;
        const size_t i = static_cast<size_t>(place.index);
        failed = std::fprintf(out, "image: %i\nx: %i\ny: %i\nwidth: %i\nheight: %i\nhotspot_x: %i\nhotspot_y: %i\n\n",
                              static_cast<int>(place.index + 1), static_cast<int>(place.x), static_cast<int>(place.y),
                              static_cast<int>(bank.width[i]), static_cast<int>(bank.height[i]),
                              static_cast<int>(bank.hotspot_x[i]), static_cast<int>(bank.hotspot_y[i])) < 0;
    }
    if (!failed && palette != nullptr)
        failed = !write_palette_record(out, *palette);
    if (failed)
        return sheet_failure(sheet_status::write_failed, system_reason("write failed"));
    return sheet_ok();
}

static int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than any base in use, so the caller's test against the base also rejects characters
    // that are no digits at all.
    return 99;
}

// Accumulates the digits as an unsigned 64-bit magnitude and applies the sign at the end. On
// failure the caller's value is left untouched.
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
        // The 0 is not skipped, so a lone "0" still has a digit to read and gives 0, while "010"
        // gives 8.
        base = 8;
    }
    // Catches an empty text, a sign by itself and a "0x" with nothing after it.
    if (at == text.size())
        return false;
    // The negative side reaches one further: -2147483648 is accepted but 2147483648 is not.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        int digit = digit_value(text[at]);
        if (digit >= base)
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Testing after each digit keeps the magnitude at 2^31 or less before the next
        // multiplication, so even a very long number cannot overflow 64 bits.
        if (magnitude > limit)
            return false;
    }
    // Negated in 64 bits because a magnitude of 2^31 does not fit in an int32_t.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

namespace {

enum class token_kind { none, word, too_long };

// The description as a stream of characters, with the number of the line
// being read (from 1) and a UTF-8 byte-order mark at the start passed over.
struct description_input {
    FILE *in = nullptr;
    uint64_t line = 1;
    std::string pending;         // bytes read while looking for the mark, given out first
    uint64_t last_word_line = 0; // the line on which the last word started
};

struct description_reader {
    bool declared = false; // a "num_images:" line has been read
    int32_t current = 0;   // image index from 0
    int32_t x = 0;
    int32_t y = 0;
    std::vector<bool> cut; // image has been cut by its "hotspot_y:" line
    // The line that first gave each image, by its "image:" line or, for an
    // image that none selected, its cut; 0 before.
    std::vector<uint64_t> given_line;
    // Keys given for the current image since its "image:" line; the
    // positions carry over from the image before.
    bool width_given = false;
    bool height_given = false;
    bool hotspot_x_given = false;
    bool x_given = false;
    bool y_given = false;
    uint64_t x_line = 0; // the line of the last "x:", 0 before any
    uint64_t y_line = 0;
    uint64_t key_line = 0; // the line of the key being applied
    std::vector<sheet_placement> *cuts = nullptr;
    std::vector<std::string> *warnings = nullptr;
    palette_record record;
    bounded_warnings found;
    // The first rectangle that reached outside the canvas: its refusal waits
    // for the end of the file, to say how large a sheet all records need.
    std::string outside;
    uint64_t outside_line = 0;
    int64_t needed_width = 0;
    int64_t needed_height = 0;
    bool needs_a_sheet = true; // false for a rectangle that no sheet holds
};

// A fault and the line where it was found, 0 for one found only at the end.
struct description_fault {
    uint64_t line = 0;
    std::string text;
};

void skip_byte_order_mark(description_input &input)
{
    static const char mark[] = "\xEF\xBB\xBF";
    for (size_t k = 0; k < 3; ++k) {
        const int c = std::getc(input.in);
        if (c == EOF)
            break;
        input.pending.push_back(static_cast<char>(c));
        // The byte that differs is already in pending, so nothing is lost: a file starting with
        // "num" leaves "n" there and next_char hands it out first. A file that ends within the
        // first three bytes keeps them in the same way.
        if (input.pending.back() != mark[k])
            return;
    }
    if (input.pending == mark)
        input.pending.clear();
}

int next_char(description_input &input)
{
    int c;
    if (!input.pending.empty()) {
        c = static_cast<unsigned char>(input.pending.front());
        input.pending.erase(0, 1);
    } else {
        c = getc_unlocked(input.in); // one thread reads the stream
    }
    if (c == '\n')
        ++input.line;
    return c;
}

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next white-space-delimited token and the line it starts on; one longer
// than the key buffer is read to its end but not kept. A line whose first
// word starts with "#" is a comment, passed over to its end.
token_kind next_token(description_input &input, std::string &token, uint64_t &line)
{
    token.clear();
    int c;
    for (;;) {
        do
            c = next_char(input);
        while (c != EOF && is_blank(c));
        if (c != '#' || input.line == input.last_word_line)
            break;
        while (c != EOF && c != '\n')
            c = next_char(input);
    }
    if (c == EOF)
        return token_kind::none;
    line = input.line;
    input.last_word_line = line;
    bool too_long = false;
    for (; c != EOF && !is_blank(c); c = next_char(input)) {
        if (token.size() == sheet_key_max)
            too_long = true;
        else
            token.push_back(static_cast<char>(c));
    }
    return too_long ? token_kind::too_long : token_kind::word;
}

std::string quoted(const std::string &key)
{
    return "\"" + escaped_name(key) + "\"";
}

std::string image_name(int32_t index)
{
    return "image " + std::to_string(index + 1);
}

// Used for hotspots, which must fit in a signed 16-bit number although the bank takes them as
// wider integers.
bool in_gob_range(int32_t value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

// A number written with a leading 0 and a digit 8 or 9, meant as decimal.
bool looks_like_decimal_with_leading_zero(const std::string &text)
{
    // The sign is stepped over, so "-089" is recognised too. A single "0" is too short to count as
    // having a leading zero.
    const size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() < at + 2 || text[at] != '0')
        return false;
    const std::string digits = text.substr(at);
    return digits.find_first_not_of("0123456789") == std::string::npos &&
           digits.find_first_of("89") != std::string::npos;
}

bool is_key(const std::string &word)
{
    // The colon is part of the key, so "width" without it is treated as an unknown word.
    for (const char *key : {"num_images:", "image:", "x:", "y:", "width:", "height:", "hotspot_x:", "hotspot_y:"})
        if (word == key)
            return true;
    return false;
}

// The kinds of warning, each shown a bounded number of times.
constexpr const char *not_a_key_kind = "not a key";
constexpr const char *number_base_kind = "number base";
constexpr const char *carried_position_kind = "carried position";

// Counts a warning of `kind`; true when it is wanted and to be shown, and
// the caller then gives its text to warn(). A description of millions of
// lines so writes out only the warnings shown.
bool counts_as_shown(description_reader &state, const char *kind)
{
    return state.warnings != nullptr && count_warning(state.found, kind);
}

void warn(description_reader &state, uint64_t line, const std::string &text)
{
    state.found.lines.push_back("line " + std::to_string(line) + ": " + text);
}

// A word that is a key and its value written without the space between
// them, or with "=" for the colon, as "hotspot_x:-4" or "x=336": what is
// wrong with it, or an empty string.
std::string joined_key_fault(const std::string &word)
{
    for (const char *key : {"num_images:", "image:", "x:", "y:", "width:", "height:", "hotspot_x:", "hotspot_y:"}) {
        const std::string name(key, std::strlen(key) - 1);
        if (word.size() <= name.size() + 1 || word.compare(0, name.size(), name) != 0)
            continue;
        const char separator = word[name.size()];
        const std::string value = word.substr(name.size() + 1);
        int32_t number = 0;
        if ((separator == ':' || separator == '=') && parse_whole_number(value, number))
            return quoted(word) + " looks like the key \"" + key + "\" joined to its value " + value + "; write \"" +
                   key + " " + value + "\", with a space after the colon";
    }
    return {};
}

// A number with a base prefix that someone may have meant as decimal:
// octal where its digits would read otherwise, hexadecimal always.
void warn_of_base(description_reader &state, uint64_t line, const std::string &key, const std::string &text,
                  int32_t value)
{
    const size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() < at + 2 || text[at] != '0')
        return;
    const bool hexadecimal = text[at + 1] == 'x' || text[at + 1] == 'X';
    const size_t digits = text.find_first_not_of('0', at);
    const std::string magnitude = value < 0 ? std::to_string(-int64_t{value}) : std::to_string(value);
    if (!hexadecimal && text.compare(digits == std::string::npos ? text.size() : digits, std::string::npos,
                                     value == 0 ? "" : magnitude) == 0)
        return;
    if (!counts_as_shown(state, number_base_kind))
        return;
    warn(state, line,
         quoted(key) + " " + escaped_name(text) + " is read as " + (hexadecimal ? "hexadecimal" : "octal") + ", " +
             std::to_string(value));
}

// An image cut at a position that no line of its own record gave.
void warn_of_carried_position(description_reader &state)
{
    struct axis {
        const char *name;
        bool given;
        int32_t value;
        uint64_t from; // its line, 0 when there was none
    };
    const axis axes[] = {{"x", state.x_given, state.x, state.x_line}, {"y", state.y_given, state.y, state.y_line}};
    for (const axis &a : axes) {
        if (a.given)
            continue;
        if (!counts_as_shown(state, carried_position_kind))
            continue;
        const std::string name = a.name;
        warn(
            state, state.key_line,
            image_name(state.current) + " has no \"" + name + ":\" line of its own; it is cut at " + name + " " +
                std::to_string(a.value) +
                (a.from == 0 ? ", as no \"" + name + ":\" line came before" : ", from line " + std::to_string(a.from)));
    }
}

// An empty string when the rectangle lies on the canvas.
std::string cut_image(const description_reader &state, const sheet_canvas &canvas, gob_bank &bank)
{
    const size_t i = static_cast<size_t>(state.current);
    const int64_t width = bank.width[i];
    const int64_t height = bank.height[i];
    if (state.x < 0 || state.y < 0 || state.x + width > canvas.width || state.y + height > canvas.height)
        return image_name(state.current) + ": the " + std::to_string(width) + " x " + std::to_string(height) +
               " rectangle at " + std::to_string(state.x) + ", " + std::to_string(state.y) + " reaches outside the " +
               std::to_string(canvas.width) + " x " + std::to_string(canvas.height) + " sheet";
    std::vector<uint8_t> block(static_cast<size_t>(width * height));
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t *row = &canvas.bytes[static_cast<size_t>((state.y + r) * canvas.width + state.x)];
        std::copy(row, row + width, block.begin() + r * width);
    }
    bank.pixels[i] = std::move(block);
    return {};
}

// The first of the keys that an image needs before it is cut, or none.
const char *missing_image_key(const description_reader &state)
{
    if (!state.width_given)
        return "width:";
    if (!state.height_given)
        return "height:";
    if (!state.hotspot_x_given)
        return "hotspot_x:";
    return nullptr;
}

// "num_images:": makes room for the images; returns what is wrong, or an
// empty string, as every key's action does.
std::string apply_count(description_reader &state, int32_t value, gob_bank &bank)
{
    if (bank.num_images != 0)
        return "a second \"num_images:\" line after a count of " + std::to_string(bank.num_images);
    if (value < 0)
        return "the image count " + std::to_string(value) + " is negative";
    if (value > gob_max_images)
        return "the image count " + std::to_string(value) + " is more than a GOB file holds (32767)";
    make_room_for_images(bank, value);
    state.cut.assign(static_cast<size_t>(value), false);
    state.given_line.assign(static_cast<size_t>(value), 0);
    if (state.cuts != nullptr)
        state.cuts->assign(static_cast<size_t>(value), {});
    state.declared = true;
    return {};
}

// "x:" or "y:", which may come before the count.
void apply_position(description_reader &state, bool is_x, int32_t value)
{
    (is_x ? state.x : state.y) = value;
    (is_x ? state.x_given : state.y_given) = true;
    (is_x ? state.x_line : state.y_line) = state.key_line;
}

// "image:": the image that the keys after it describe, each only once.
std::string select_image(description_reader &state, int32_t value, const gob_bank &bank)
{
    if (value < 1 || value > bank.num_images)
        return "image " + std::to_string(value) + " is not one of the " + std::to_string(bank.num_images) +
               " images declared";
    const size_t i = static_cast<size_t>(value - 1);
    if (state.given_line[i] != 0)
        return "image " + std::to_string(value) + " is given twice: first at line " +
               std::to_string(state.given_line[i]);
    state.given_line[i] = state.key_line;
    state.current = value - 1;
    state.width_given = state.height_given = state.hotspot_x_given = false;
    state.x_given = state.y_given = false;
    return {};
}

// "hotspot_y:": the last of an image's keys, which cuts it.
std::string finish_image(description_reader &state, int32_t value, const sheet_canvas &canvas, gob_bank &bank)
{
    const int32_t index = state.current;
    const size_t i = static_cast<size_t>(index);
    // A mistyped or missing key would otherwise cut the image at size 0.
    if (const char *missing = missing_image_key(state))
        return image_name(index) + " has no \"" + missing + "\" line before its \"hotspot_y:\" line";
    bank.hotspot_y[i] = value;
    const int64_t right = int64_t{state.x} + bank.width[i];
    const int64_t bottom = int64_t{state.y} + bank.height[i];
    state.needed_width = std::max(state.needed_width, right);
    state.needed_height = std::max(state.needed_height, bottom);
    state.needs_a_sheet = state.needs_a_sheet && state.x >= 0 && state.y >= 0;
    // Past the first rectangle outside, the rest are only measured.
    if (!state.outside.empty())
        return {};
    state.outside = cut_image(state, canvas, bank);
    state.outside_line = state.key_line;
    if (!state.outside.empty())
        return {};
    state.cut[i] = true;
    if (state.given_line[i] == 0)
        state.given_line[i] = state.key_line;
    warn_of_carried_position(state);
    if (state.cuts != nullptr)
        (*state.cuts)[i] = {index, state.x, state.y};
    return {};
}

// "width:", "height:", "hotspot_x:" and "hotspot_y:", for the current image.
std::string apply_image_key(description_reader &state, const std::string &key, int32_t value,
                            const sheet_canvas &canvas, gob_bank &bank)
{
    const int32_t index = state.current;
    if (index >= bank.num_images)
        return image_name(index) + " is not one of the " + std::to_string(bank.num_images) + " images declared";
    const size_t i = static_cast<size_t>(index);
    if (key == "width:" || key == "height:") {
        if (state.cut[i])
            return image_name(index) + ": " + quoted(key) + " comes after its \"hotspot_y:\" line";
        if (value < 0)
            return image_name(index) + ": " + quoted(key) + " " + std::to_string(value) + " is negative";
        (key == "width:" ? bank.width : bank.height)[i] = value;
        (key == "width:" ? state.width_given : state.height_given) = true;
        return {};
    }
    if (!in_gob_range(value))
        return image_name(index) + ": " + quoted(key) + " " + std::to_string(value) + " is outside -32768 to 32767";
    if (key == "hotspot_x:") {
        bank.hotspot_x[i] = value;
        state.hotspot_x_given = true;
        return {};
    }
    return finish_image(state, value, canvas, bank);
}

// Acts on one key and its value; returns what is wrong, or an empty string.
std::string apply_key(description_reader &state, const std::string &key, int32_t value, const sheet_canvas &canvas,
                      gob_bank &bank)
{
    if (key == "num_images:")
        return apply_count(state, value, bank);
    if (key == "x:" || key == "y:") {
        apply_position(state, key == "x:", value);
        return {};
    }
    if (is_palette_record_key(key))
        return apply_palette_record_key(state.record, key, value);
    if (!is_key(key)) {
        if (counts_as_shown(state, not_a_key_kind))
            warn(state, state.key_line,
                 quoted(key) + " is not a key that is read, so it and its value " + std::to_string(value) +
                     " are passed over");
        return {};
    }
    if (!state.declared)
        return quoted(key) + " comes before any \"num_images:\" line";
    if (key == "image:")
        return select_image(state, value, bank);
    return apply_image_key(state, key, value, canvas, bank);
}

// `line` is 0 for a fault found only at the end of the file.
sheet_result parse_error(const std::string &path, uint64_t line, const std::string &wrong)
{
    const std::string detail = line == 0 ? wrong : "line " + std::to_string(line) + ": " + wrong;
    std::printf("Parse error in %s\n%s\n", escaped_name(path).c_str(), detail.c_str());
    return sheet_failure(sheet_status::parse_error, detail);
}

} // namespace

namespace {

// One key and its value, acted on. False at the end of the file or on a read
// error; otherwise `fault` is empty or says what is wrong.
bool read_pair(description_input &input, description_reader &state, const sheet_canvas &canvas, gob_bank &bank,
               description_fault &fault)
{
    std::string key;
    std::string value_text;
    uint64_t key_line = 0;
    uint64_t value_line = 0;
    errno = 0;
    token_kind kind = next_token(input, key, key_line);
    if (kind == token_kind::none)
        return false;
    fault.line = key_line;
    if (kind == token_kind::too_long) {
        fault.text = "a word is longer than 1023 characters";
        return true;
    }
    fault.text = is_key(key) ? std::string() : joined_key_fault(key);
    if (!fault.text.empty())
        return true;
    kind = next_token(input, value_text, value_line);
    if (std::ferror(input.in))
        return false;
    int32_t value = 0;
    if (kind == token_kind::none) {
        fault.text = quoted(key) + " has no value";
        return true;
    }
    if (kind == token_kind::too_long || !parse_whole_number(value_text, value)) {
        fault = {value_line, quoted(key) + " has a value that is not a whole number within 32 bits"};
        if (kind != token_kind::too_long && looks_like_decimal_with_leading_zero(value_text))
            fault.text += " (a leading 0 makes a number octal, where 8 and 9 are not digits)";
        return true;
    }
    if (is_key(key))
        warn_of_base(state, value_line, key, value_text, value);
    state.key_line = key_line;
    fault.text = apply_key(state, key, value, canvas, bank);
    return true;
}

// The first rectangle outside the canvas, with the size of sheet that all the
// records need, where one could hold them.
std::string outside_fault(const description_reader &state, const sheet_canvas &canvas)
{
    if (!state.needs_a_sheet || state.needed_width > sheet_max_side || state.needed_height > sheet_max_side)
        return state.outside;
    return state.outside + "; the records need a sheet of at least " +
           std::to_string(std::max<int64_t>(state.needed_width, canvas.width)) + " x " +
           std::to_string(std::max<int64_t>(state.needed_height, canvas.height));
}

sheet_result read_records(const std::string &path, description_input &input, description_reader &state,
                          const sheet_canvas &canvas, gob_bank &bank)
{
    description_fault fault;
    while (read_pair(input, state, canvas, bank, fault) && fault.text.empty()) {
    }
    if (std::ferror(input.in))
        return sheet_failure(sheet_status::read_failed, system_reason("read failed"));
    // The first fault is told: a rectangle outside comes before any other.
    if (!state.outside.empty())
        return parse_error(path, state.outside_line, outside_fault(state, canvas));
    if (!fault.text.empty())
        return parse_error(path, fault.line, fault.text);
    for (int32_t i = 0; i < bank.num_images; ++i)
        if (!state.cut[static_cast<size_t>(i)])
            return parse_error(path, 0,
                               image_name(i) + " is declared but no record completes it with a "
                                               "\"hotspot_y:\" line");
    return sheet_ok();
}

} // namespace

sheet_result read_sheet_description(const std::string &path, const sheet_canvas &canvas, gob_bank &bank,
                                    std::vector<sheet_placement> *cuts, std::vector<std::string> *warnings,
                                    palette_record *record)
{
    stream_handle file;
    const sheet_result opened = open_input_file(path, file);
    if (opened.status != sheet_status::ok)
        return opened;
    make_room_for_images(bank, 0);
    description_input input;
    input.in = file.get();
    description_reader state;
    state.cuts = cuts;
    state.warnings = warnings;
    skip_byte_order_mark(input);
    const sheet_result result = read_records(path, input, state, canvas, bank);
    if (warnings != nullptr) {
        const std::vector<std::string> lines = warning_lines(state.found);
        warnings->insert(warnings->end(), lines.begin(), lines.end());
    }
    if (result.status != sheet_status::ok)
        return result;
    const std::string incomplete = check_palette_record(state.record);
    if (!incomplete.empty())
        return parse_error(path, 0, incomplete);
    if (record != nullptr)
        *record = state.record;
    return sheet_ok();
}

bool find_recorded_palette(const std::string &path, sheet_palette &palette)
{
    stream_handle file;
    if (open_input_file(path, file).status != sheet_status::ok)
        return false;
    description_input input;
    input.in = file.get();
    skip_byte_order_mark(input);
    palette_record record;
    std::string key;
    std::string value_text;
    uint64_t line = 0;
    while (next_token(input, key, line) == token_kind::word &&
           next_token(input, value_text, line) == token_kind::word) {
        int32_t value = 0;
        if (is_palette_record_key(key) &&
            (!parse_whole_number(value_text, value) || !apply_palette_record_key(record, key, value).empty()))
            return false;
    }
    if (std::ferror(input.in) || record.entries != 256)
        return false;
    palette = record.palette;
    return true;
}
