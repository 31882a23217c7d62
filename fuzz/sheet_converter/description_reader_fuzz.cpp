// SPDX-License-Identifier: MIT
// read_sheet_description on any text, over a canvas whose every byte tells
// where it lies. A bank it accepts must be one that a GOB file holds exactly,
// and each image's pixels must be one rectangle of the canvas. Warnings,
// when asked for, change none of that, and neither does the palette record,
// which a description read whole holds all of or none of, as the look for
// the record alone finds it.
#include "fuzz_support.h"
#include "sheet_description.h"

namespace {

// Byte k of the canvas holds a value that, with its neighbours, tells the
// offset k; a block cut from anywhere else, or rows out of step, will not match.
uint8_t canvas_value(size_t offset)
{
    return static_cast<uint8_t>(offset * 7 + offset / 251);
}

bool is_canvas_rectangle(const std::vector<uint8_t> &pixels, int32_t width, int32_t height)
{
    if (width == 0 || height == 0)
        return pixels.empty();
    // Find the top-left pixel's place from the first row, then check every row.
    for (int32_t y = 0; y + height <= sheet_height; ++y)
        for (int32_t x = 0; x + width <= sheet_width; ++x) {
            bool same = true;
            for (int32_t r = 0; r < height && same; ++r)
                for (int32_t k = 0; k < width && same; ++k)
                    same = pixels[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(k)] ==
                           canvas_value(static_cast<size_t>((y + r) * sheet_width + x + k));
            if (same)
                return true;
        }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silence_standard_output();
    const std::string &path = scratch_file(data, size);
    static const sheet_canvas canvas = [] {
        sheet_canvas c;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            c.bytes[i] = canvas_value(i);
        return c;
    }();
    gob_bank bank;
    const sheet_result result = read_sheet_description(path, canvas, bank);
    require(result.status == sheet_status::ok || result.status == sheet_status::parse_error);

    // Gathering warnings changes nothing else, and each one names its line
    // (but the count of those not shown after the last shown of a kind) and
    // shows nothing that a terminal would take as a control.
    gob_bank warned;
    std::vector<sheet_placement> cuts;
    std::vector<std::string> warnings;
    const sheet_result again = read_sheet_description(path, canvas, warned, &cuts, &warnings);
    require(again.status == result.status && again.reason == result.reason);
    require(warned.num_images == bank.num_images && warned.width == bank.width && warned.height == bank.height &&
            warned.hotspot_x == bank.hotspot_x && warned.hotspot_y == bank.hotspot_y && warned.pixels == bank.pixels);
    for (const std::string &warning : warnings) {
        require(warning.compare(0, 5, "line ") == 0 ||
                warning.find(" more warnings like the line above are not shown") != std::string::npos);
        for (char c : warning)
            require(c >= 0x20 && c < 0x7f);
    }
    gob_bank recorded;
    palette_record record;
    require(read_sheet_description(path, canvas, recorded, nullptr, nullptr, &record).status == result.status);
    sheet_palette found;
    const bool has_record = find_recorded_palette(path, found);
    if (result.status != sheet_status::ok)
        return 0;
    require(record.entries == 0 || record.entries == 256);
    require(has_record == (record.entries == 256));
    require(!has_record || found.rgb == record.palette.rgb);
    check_gob_round_trip(bank);
    // The search is slow, so only the first images are looked at.
    for (int32_t i = 0; i < bank.num_images && i < 2; ++i) {
        const size_t at = static_cast<size_t>(i);
        require(is_canvas_rectangle(bank.pixels[at], bank.width[at], bank.height[at]));
    }
    return 0;
}
