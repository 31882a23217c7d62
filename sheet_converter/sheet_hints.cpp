// SPDX-License-Identifier: MIT
#include "sheet_hints.h"

#include <cstdio>
#include <sys/stat.h>

#include "sheet_coverage.h"
#include "sheet_layout.h"
#include "sheet_report.h"
#include "stream_handle.h"

namespace {

// True when something is there by that name; `status` then says what.
bool stat_path(const std::string &name, struct stat &status)
{
    return stat(name.c_str(), &status) == 0;
}

// What builds from the sheet picture of the other kind than `png`'s.
const char *other_picture_option(bool png)
{
    return png ? "a build without --png" : "--png";
}

bool is_newer(const timespec &a, const timespec &b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

} // namespace

void print_other_picture_hint(const std::string &base, bool png)
{
    const std::string other = base + picture_extension(!png);
    struct stat status;
    if (stat_path(other, status))
        std::printf("%s is there: %s builds from it\n", escaped(other).c_str(), other_picture_option(png));
}

void warn_of_newer_pictures(const std::string &base, const std::string &read, bool png,
                            std::vector<std::string> &warnings)
{
    struct stat read_status;
    if (!stat_path(read, read_status))
        return;
    for (const char *extension : {picture_extension(!png), ".xcf", ".kra", ".ora", ".psd", ".aseprite", ".ase", ".jpg",
                                  ".jpeg", ".gif", ".bmp", ".tga", ".tif", ".tiff", ".webp"}) {
        const std::string other = base + extension;
        struct stat other_status;
        if (!stat_path(other, other_status) || !is_newer(other_status.st_mtim, read_status.st_mtim))
            continue;
        const std::string fix = extension == picture_extension(!png)
                                    ? std::string(other_picture_option(png)) + " builds from it"
                                    : "export it as " + escaped(read) + " to build from it";
        add_warnings(warnings, other, {"it is newer than " + escaped(read) + ", which this build read; " + fix});
    }
}

std::string scaled_sheet_fault(const sheet_canvas &canvas, const gob_bank &bank)
{
    const sheet_layout layout = lay_out_sheet(bank);
    if (!sheet_layout_fault(layout).empty() || layout.width <= 0 || canvas.width % layout.width != 0 ||
        canvas.width / layout.width < 2 || layout.height * (canvas.width / layout.width) != canvas.height)
        return {};
    const int64_t k = canvas.width / layout.width;
    const size_t width = static_cast<size_t>(canvas.width);
    for (size_t y = 0; y < static_cast<size_t>(canvas.height); ++y)
        for (size_t x = 0; x < width; ++x)
            if (canvas.bytes[y * width + x] != canvas.bytes[(y - y % k) * width + (x - x % k)])
                return {};
    const std::string times = std::to_string(k);
    return "it is " + sheet_size_name(canvas.width, canvas.height) + ", exactly " + times + " times the " +
           sheet_size_name(layout.width, layout.height) + " sheet of its description\nin blocks of " + times + " x " +
           times + ": an editor scaled it\nscale it back to " + std::to_string(100 / k) +
           (100 % k == 0 ? "" : "." + std::to_string(1000 / k % 10)) + "% without smoothing";
}

std::string shifted_sheet_warning(const sheet_canvas &canvas, const std::vector<bool> *missing, const gob_bank &bank,
                                  const std::vector<sheet_placement> &cuts)
{
    if (cuts.empty() || find_stray_pixels(canvas, missing, bank, cuts).empty())
        return {};
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            std::vector<sheet_placement> moved = cuts;
            for (sheet_placement &cut : moved) {
                cut.x += dx;
                cut.y += dy;
            }
            if (!find_stray_pixels(canvas, missing, bank, moved).empty())
                continue;
            std::string where;
            if (dx != 0)
                where = dx > 0 ? "right of" : "left of";
            if (dy != 0)
                where += std::string(where.empty() ? "" : " and ") + (dy > 0 ? "below" : "above");
            std::string fix;
            if (dx != 0)
                fix = "add " + std::to_string(dx) + " to each \"x:\"";
            if (dy != 0)
                fix += (fix.empty() ? "add " : " and ") + std::to_string(dy) + " to each \"y:\"";
            return "every image sits one pixel " + where + " its record, as after a shift of the sheet: shift it " +
                   "back, or " + fix;
        }
    return {};
}

void warn_of_rebuilt_pcx_palette(const std::string &name, const sheet_canvas &canvas, std::vector<std::string> &found)
{
    stream_handle picture;
    sheet_palette palette;
    if (open_input_file(name, picture).status != sheet_status::ok ||
        read_end_palette(picture.get(), palette).status != sheet_status::ok)
        return;
    size_t set = 256;
    while (set > 0 && palette.rgb[3 * set - 3] == 0 && palette.rgb[3 * set - 2] == 0 && palette.rgb[3 * set - 1] == 0)
        --set;
    if (set > 128)
        return;
    for (uint8_t index : canvas.bytes)
        if (index >= set)
            return;
    found.push_back("its palette sets only its first " + std::to_string(set) + " entries and leaves the other " +
                    std::to_string(256 - set) +
                    " black, as an editor writes a palette that it rebuilt: if one did, these indices are not the "
                    "ones drawn, and -p PALETTE builds each pixel's index from its colour");
}

void warn_of_rebuilt_png_palette(const sheet_colour_picture &picture, std::vector<std::string> &found)
{
    std::string what;
    if (picture.palette_entries < 256)
        what = "its palette (PLTE) has " + std::to_string(picture.palette_entries) + " entries, not 256";
    if (picture.transparency_chunk)
        what += (what.empty() ? "it" : ", and it") + std::string(" has a transparency chunk (tRNS)");
    if (!what.empty())
        found.push_back(what +
                        ", which the unpack never writes: if an editor rebuilt the palette, these indices are not "
                        "the ones drawn, and -p PALETTE builds each pixel's index from its colour");
}
