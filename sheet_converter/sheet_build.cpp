// SPDX-License-Identifier: MIT
#include "sheet_build.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

#include "colour_name.h"
#include "sheet_coverage.h"
#include "sheet_hints.h"
#include "sheet_layout.h"
#include "sheet_png.h"
#include "sheet_report.h"
#include "sheet_warnings.h"
#include "stream_handle.h"

namespace {

// The sheet picture's indices as they are, or with a palette found by each
// pixel's colour.
sheet_result read_sheet_indices(const std::string &name, bool png, bool nearest, const sheet_palette *palette,
                                sheet_colour_picture &picture, palette_mapping &mapping)
{
    sheet_result result;
    if (png)
        result = read_png_sheet(name, palette != nullptr ? png_sheet_use::colours : png_sheet_use::indices, picture);
    else if (palette == nullptr)
        return read_sheet_picture(name, mapping.canvas);
    else
        result = read_sheet_colour_picture(name, picture);
    if (result.status != sheet_status::ok)
        return result;
    if (palette != nullptr)
        map_to_palette(picture, *palette, mapping, nearest);
    else
        std::swap(mapping.canvas, picture.indices);
    return result;
}

// Whether the file is an 8-bit, one-plane, run-length encoded PCX picture,
// as the unpack writes it, that ends in a palette that is `palette`.
bool pcx_palette_is(const std::string &name, const sheet_palette &palette)
{
    stream_handle picture;
    uint8_t header[pcx_header_size];
    sheet_palette own;
    return open_input_file(name, picture).status == sheet_status::ok &&
           std::fread(header, 1, sizeof header, picture.get()) == sizeof header && header[pcx_encoding_at] == 1 &&
           header[pcx_bits_per_pixel_at] == 8 && header[pcx_planes_at] == 1 &&
           read_end_palette(picture.get(), own).status == sheet_status::ok && own.rgb == palette.rgb;
}

// The old bank, to settle colours that stand at several entries; false when
// there is none that can be read, which is no fault of the build's.
bool read_old_bank(const std::string &name, gob_bank &bank)
{
    constexpr uint64_t old_bank_pixel_limit = uint64_t{64} << 20;
    stream_handle gob;
    if (open_input_file(name, gob).status != sheet_status::ok)
        return false;
    uint64_t length = 0;
    return measure_file_length(gob.get(), length).status == sheet_status::ok &&
           read_gob(gob.get(), bank, length, old_bank_pixel_limit).status == sheet_status::ok;
}

// A bank that the next unpack lays out on a sheet of another size than the
// one it was built from, or on none, is told of.
void note_next_unpack(const gob_bank &bank, const sheet_canvas &read, const std::string &name,
                      const std::string &picture_name, std::vector<std::string> &warnings)
{
    const sheet_layout layout = lay_out_sheet(bank);
    const std::string too_large = sheet_layout_fault(layout);
    if (!too_large.empty()) {
        add_warnings(warnings, name,
                     {"it will not unpack again, as " + too_large + ": " + explain_sheet_layout(layout)});
        return;
    }
    if (layout.width == read.width && layout.height == read.height)
        return;
    const bool larger = layout.width >= read.width && layout.height >= read.height;
    warnings.push_back("Note: " + escaped(name) + ": the next unpack lays it out on a " +
                       sheet_size_name(layout.width, layout.height) + " sheet, " + (larger ? "larger than" : "not") +
                       " the " + sheet_size_name(read.width, read.height) + " of " + escaped(picture_name) + ": " +
                       explain_sheet_layout(layout));
}

// The recorded palette of a regular description file; false when there is
// none. Anything else by that name is for the build's own read to refuse.
bool read_recorded_palette(const std::string &description_name, sheet_palette &recorded)
{
    struct stat status;
    return stat(description_name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           find_recorded_palette(description_name, recorded);
}

// -p's palette against the one the sheet was unpacked with: the entries in
// which they differ, the first few, and how many.
std::string recorded_palette_difference(const sheet_palette &given, const sheet_palette &recorded,
                                        const std::string &description_name)
{
    constexpr size_t shown = 5;
    size_t count = 0;
    std::string listed;
    for (size_t n = 0; n < 256; ++n) {
        const uint32_t here = colour_at(&given.rgb[3 * n]);
        const uint32_t there = colour_at(&recorded.rgb[3 * n]);
        if (here == there)
            continue;
        if (count++ < shown)
            listed += (listed.empty() ? "" : "; ") + std::to_string(n) + " is " + colour_name(here) + ", not " +
                      colour_name(there);
    }
    if (count == 0)
        return {};
    return "it differs from the palette recorded in " + escaped(description_name) +
           ", which the sheet was unpacked with, at " + std::to_string(count) +
           (count == 1 ? " entry: " : " entries: ") + listed + (count > shown ? "; ..." : "");
}

ssize_t discard_bytes(void *, const char *, size_t size)
{
    return static_cast<ssize_t>(size);
}

} // namespace

int refuse_sheet_as_palette(const std::string &picture_name, const char *palette_file)
{
    struct stat palette_status;
    struct stat picture_status;
    if (palette_file != nullptr && stat(palette_file, &palette_status) == 0 &&
        stat(picture_name.c_str(), &picture_status) == 0 && palette_status.st_dev == picture_status.st_dev &&
        palette_status.st_ino == picture_status.st_ino) {
        std::printf("%s\n-p takes the palette that the sheet was drawn with\n",
                    program_line(palette_file, "cannot build through its palette: it is the sheet picture " +
                                                   escaped(picture_name) + " itself")
                        .c_str());
        return sheet_exit_failure;
    }
    return 0;
}

int choose_build_palette(const std::string &description_name, const char *palette_file, build_palette &through,
                         std::vector<std::string> &warnings)
{
    sheet_palette recorded;
    if (palette_file != nullptr) {
        through.name = escaped(palette_file);
        const int status = read_palette(palette_file, through.colours, warnings);
        if (status == 0 && read_recorded_palette(description_name, recorded)) {
            const std::string difference = recorded_palette_difference(*through.colours, recorded, description_name);
            if (!difference.empty())
                add_warnings(warnings, palette_file, {difference});
        }
        return status;
    }
    if (read_recorded_palette(description_name, recorded)) {
        through.colours = recorded;
        through.recorded = true;
        through.name = "recorded in " + escaped(description_name);
    }
    return 0;
}

int read_sheet_for_build(const std::string &name, const std::string &base, bool png, bool nearest,
                         const build_palette &through, sheet_read &sheet, std::vector<std::string> &warnings)
{
    if (nearest && !through.colours) {
        std::printf("%s\n", program_line("--nearest", "maps colours to a palette, and this build has none: give "
                                                      "-p PALETTE, or unpack again to record one")
                                .c_str());
        return sheet_exit_failure;
    }
    // A sheet whose palette is still the recorded one keeps every index: its
    // indices alone are read, without a colour for each pixel.
    const bool as_indices = !through.colours || (through.recorded && (png ? png_palette_is(name, *through.colours)
                                                                          : pcx_palette_is(name, *through.colours)));
    const sheet_result read =
        read_sheet_indices(name, png, nearest, as_indices ? nullptr : &*through.colours, sheet.picture, sheet.mapping);
    const int status = report(read, name, "sheet picture", base);
    if (read.status == sheet_status::cannot_open)
        print_other_picture_hint(base, png);
    if (status != 0)
        return status;
    warn_of_newer_pictures(base, name, png, warnings);
    std::vector<std::string> found;
    if (png && !through.colours)
        warn_of_rebuilt_png_palette(sheet.picture, found);
    else if (!through.colours)
        warn_of_rebuilt_pcx_palette(name, sheet.mapping.canvas, found);
    add_warnings(warnings, name, found);
    sheet.by_colour = !as_indices;
    sheet.mapped = sheet.by_colour && !(through.recorded && sheet.mapping.indices_kept);
    return 0;
}

int read_description_for_build(const std::string &name, const std::string &base, const std::string &picture_name,
                               const sheet_canvas &canvas, gob_bank &bank, std::vector<sheet_placement> &cuts,
                               std::vector<std::string> &warnings)
{
    std::vector<std::string> found;
    const int status =
        report(read_sheet_description(name, canvas, bank, &cuts, &found), name, "sheet description", base);
    add_warnings(warnings, name, found);
    if (status != 0)
        return status;
    const std::string scaled = scaled_sheet_fault(canvas, bank);
    return scaled.empty() ? 0 : report(sheet_failure(sheet_status::bad_input, scaled), picture_name, "sheet picture");
}

int check_mapped_images(const sheet_names &names, sheet_read &sheet, const std::vector<sheet_placement> &cuts,
                        const build_palette &through, gob_bank &bank, std::vector<std::string> &warnings)
{
    palette_mapping &mapping = sheet.mapping;
    gob_bank old_bank;
    if (std::find(mapping.shared.begin(), mapping.shared.end(), true) != mapping.shared.end() &&
        read_old_bank(names.gob, old_bank))
        settle_shared_by_old_bank(mapping, old_bank, cuts, bank);
    std::vector<std::string> found;
    sheet_result result = check_cut_colours(sheet.picture, mapping, bank, cuts, through.name, found, through.recorded);
    add_warnings(warnings, names.picture, settled_colour_warnings(mapping, through.name));
    const std::string nearest = nearest_mapping_note(sheet.picture, mapping, bank, cuts);
    if (!nearest.empty())
        add_warnings(warnings, names.picture, {nearest});
    if (result.status != sheet_status::ok && through.recorded)
        result.reason += "\nA plain build maps the colours back to the palette that the sheet was unpacked with, as " +
                         escaped(names.description) +
                         " records it: save the sheet keeping that palette, or build with -p PALETTE";
    add_warnings(warnings, names.picture, warnings_of_a_kind(found));
    return report(result, names.picture, "sheet picture");
}

void warn_of_sheet_coverage(const sheet_read &sheet, bool through_palette, const gob_bank &bank,
                            const std::vector<sheet_placement> &cuts, const sheet_names &names,
                            std::vector<std::string> &warnings)
{
    uint64_t more = 0;
    std::vector<std::string> overlaps = find_overlapping_images(bank, cuts, warnings_shown_per_kind, more);
    if (more > 0)
        overlaps.push_back(more_warnings_line(more));
    add_warnings(warnings, names.description, overlaps);
    const std::vector<bool> *missing = through_palette ? &sheet.mapping.missing : nullptr;
    const std::string stray = find_stray_pixels(sheet.mapping.canvas, missing, bank, cuts);
    if (!stray.empty())
        add_warnings(warnings, names.picture, {stray});
    const std::string shifted = shifted_sheet_warning(sheet.mapping.canvas, missing, bank, cuts);
    if (!shifted.empty())
        add_warnings(warnings, names.picture, {shifted});
}

int write_bank(const std::string &name, const std::string &base, const gob_bank &bank, bool checking, sheet_output &gob)
{
    sheet_result result;
    if (checking) {
        // Only what write_gob refuses matters, not the bytes: a copy of a
        // large bank in memory would double it.
        cookie_io_functions_t discard{};
        discard.write = discard_bytes;
        FILE *nowhere = fopencookie(nullptr, "w", discard);
        if (nowhere == nullptr)
            throw std::bad_alloc();
        result = write_gob(nowhere, bank);
        std::fclose(nowhere);
    } else {
        result = open_sheet_output(name, gob);
        if (result.status == sheet_status::ok)
            result = write_gob(gob.stream.get(), bank);
    }
    if (result.status == sheet_status::bad_input)
        result.status = sheet_status::write_failed;
    if (result.status == sheet_status::ok && !checking)
        result = finish_sheet_output(gob);
    return report(result, name, "GOB file", base);
}

void report_built(const sheet_names &names, const sheet_read &sheet, const build_palette &through, bool checking,
                  const gob_bank &bank, std::vector<std::string> &warnings)
{
    if (sheet.mapped && through.recorded)
        std::printf("%s: its palette is not the one recorded in %s; each colour was mapped back to its index "
                    "there\n",
                    escaped(names.picture).c_str(), escaped(names.description).c_str());
    std::printf(checking ? "%s build checked, nothing written\n" : "%s build\n", escaped(names.gob).c_str());
    note_next_unpack(bank, sheet.mapping.canvas, names.gob, names.picture, warnings);
}
