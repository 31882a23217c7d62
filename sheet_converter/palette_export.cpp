// SPDX-License-Identifier: MIT
#include "palette_export.h"

#include <cctype>

#include "sheet_png.h"
#include "stream_handle.h"

namespace {

bool ends_with_any_case(const std::string &name, const std::string &ending)
{
    if (name.size() < ending.size())
        return false;
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - ending.size() + i])) != ending[i])
            return false;
    return true;
}

sheet_result write_text(FILE *stream, const std::string &text)
{
    return write_all(stream, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

std::string colour_line(const sheet_palette &palette, size_t n, const char *separator)
{
    return std::to_string(palette.rgb[3 * n]) + separator + std::to_string(palette.rgb[3 * n + 1]) + separator +
           std::to_string(palette.rgb[3 * n + 2]);
}

} // namespace

bool find_palette_export_kind(const std::string &name, palette_export_kind &kind)
{
    const std::pair<const char *, palette_export_kind> endings[] = {{".gpl", palette_export_kind::gimp},
                                                                    {".pal", palette_export_kind::jasc},
                                                                    {".act", palette_export_kind::act},
                                                                    {".png", palette_export_kind::png}};
    for (const auto &[ending, found] : endings)
        if (ends_with_any_case(name, ending)) {
            kind = found;
            return true;
        }
    return false;
}

sheet_result write_palette_export(FILE *stream, const sheet_palette &palette, palette_export_kind kind)
{
    std::string text;
    switch (kind) {
    case palette_export_kind::gimp:
        text = "GIMP Palette\nName: boingle-sheetpress\nColumns: 16\n#\n";
        for (size_t n = 0; n < 256; ++n)
            text += colour_line(palette, n, " ") + "\tIndex " + std::to_string(n) + "\n";
        return write_text(stream, text);
    case palette_export_kind::jasc:
        text = "JASC-PAL\r\n0100\r\n256\r\n";
        for (size_t n = 0; n < 256; ++n)
            text += colour_line(palette, n, " ") + "\r\n";
        return write_text(stream, text);
    case palette_export_kind::act: {
        // 256 entries in use, and no transparent index.
        const uint8_t trailer[] = {0x01, 0x00, 0xff, 0xff};
        const sheet_result written = write_all(stream, palette.rgb.data(), palette.rgb.size());
        return written.status != sheet_status::ok ? written : write_all(stream, trailer, sizeof trailer);
    }
    case palette_export_kind::png:
        break;
    }
    constexpr int32_t cell = 16;
    sheet_canvas swatch;
    resize_sheet_canvas(swatch, 16 * cell, 16 * cell);
    for (int32_t y = 0; y < swatch.height; ++y)
        for (int32_t x = 0; x < swatch.width; ++x)
            swatch.bytes[static_cast<size_t>(y * swatch.width + x)] = static_cast<uint8_t>(y / cell * 16 + x / cell);
    return write_png_sheet(stream, swatch, &palette);
}
