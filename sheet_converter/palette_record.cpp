// SPDX-License-Identifier: MIT
#include "palette_record.h"

#include <cerrno>

namespace {

const char key_start[] = "palette_";
constexpr size_t key_start_size = sizeof key_start - 1;
constexpr int32_t colour_max = 0xffffff;

// The entry that the key names, or -1.
int record_entry(const std::string &key)
{
    if (key.size() < key_start_size + 2 || key.compare(0, key_start_size, key_start) != 0 || key.back() != ':')
        return -1;
    const std::string digits = key.substr(key_start_size, key.size() - key_start_size - 1);
    if (digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    int entry = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        entry = entry * 10 + (c - '0');
    }
    return entry < 256 ? entry : -1;
}

} // namespace

bool write_palette_record(FILE *out, const sheet_palette &palette)
{
    errno = 0;
    for (size_t n = 0; n < 256; ++n)
        if (std::fprintf(out, "%s%zu: 0x%02x%02x%02x\n", key_start, n, palette.rgb[3 * n], palette.rgb[3 * n + 1],
                         palette.rgb[3 * n + 2]) < 0)
            return false;
    return true;
}

bool is_palette_record_key(const std::string &key)
{
    return record_entry(key) >= 0;
}

std::string apply_palette_record_key(palette_record &record, const std::string &key, int32_t value)
{
    const size_t entry = static_cast<size_t>(record_entry(key));
    if (record.given[entry])
        return "\"" + key + "\" is given twice";
    if (value < 0 || value > colour_max)
        return "\"" + key + "\" " + std::to_string(value) + " is not a colour 0xRRGGBB from 0 to 0xffffff";
    record.given[entry] = true;
    ++record.entries;
    record.palette.rgb[3 * entry] = static_cast<uint8_t>(value >> 16);
    record.palette.rgb[3 * entry + 1] = static_cast<uint8_t>(value >> 8);
    record.palette.rgb[3 * entry + 2] = static_cast<uint8_t>(value);
    return {};
}

std::string check_palette_record(const palette_record &record)
{
    if (record.entries == 0 || record.entries == 256)
        return {};
    size_t first = 0;
    while (record.given[first])
        ++first;
    const size_t others = 256 - record.entries - 1;
    return "the recorded palette has " + std::to_string(record.entries) + " of its 256 entries; it lacks \"" +
           key_start + std::to_string(first) + ":\"" + (others == 0 ? "" : " and " + std::to_string(others) + " more") +
           " (remove every \"palette_\" line to build as the picture's indices are)";
}
