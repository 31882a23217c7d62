// SPDX-License-Identifier: MIT
#include "sheet_hints.h"

#include <cstdio>
#include <sys/stat.h>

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
