// SPDX-License-Identifier: MIT
// boingle-sheetpress: unpacks a GOB sprite bank to an editable sprite sheet
// (base.pcx and base.txt), or builds base.gob back from such a sheet, taking
// the palette indices as they are or, with -p, finding each pixel's index by
// its colour in a palette.
//
// Every message goes to standard output, a build's warnings after all else.
// Exit status: 0 success, 1 usage, 255 any other failure; nothing already
// written is removed.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "boingle_version.h"
#include "gob_bank.h"
#include "palette_file.h"
#include "palette_mapping.h"
#include "sheet_description.h"
#include "sheet_layout.h"
#include "sheet_picture.h"
#include "standard_streams.h"
#include "stream_handle.h"

namespace {

constexpr int exit_usage = 1;
constexpr int exit_failure = 255;

// A hint for a base name that already ends in one of the extensions added to
// it, or an empty string.
std::string extension_hint(const std::string &base)
{
    for (const char *extension : {".gob", ".pcx", ".txt"}) {
        const std::string ending = extension;
        if (base.size() > ending.size() && base.compare(base.size() - ending.size(), ending.size(), ending) == 0)
            return "the extension is added to the name given: give " + base.substr(0, base.size() - ending.size()) +
                   ", not " + base;
    }
    return {};
}

// The content's kind for a bad_input message: "Bad <kind> <file>: <reason>".
// `base` is the base name that the file's name was made from, for a hint when
// it cannot be opened; empty for a name used as typed. Returns the exit
// status: 0 when the operation succeeded.
int report(const sheet_result &result, const std::string &name, const char *kind, const std::string &base = {})
{
    switch (result.status) {
    case sheet_status::ok:
        return 0;
    case sheet_status::cannot_open: {
        std::printf("Couldn't open file %s\n%s\n", name.c_str(), result.reason.c_str());
        const std::string hint = extension_hint(base);
        if (!hint.empty())
            std::printf("%s\n", hint.c_str());
        break;
    }
    case sheet_status::bad_input:
    case sheet_status::too_large:
        std::printf("Bad %s %s: %s\n", kind, name.c_str(), result.reason.c_str());
        break;
    case sheet_status::parse_error:
        break; // the reader has printed its own message
    case sheet_status::read_failed:
        std::printf("Couldn't read file %s: %s\n", name.c_str(), result.reason.c_str());
        break;
    case sheet_status::write_failed:
        std::printf("Couldn't write file %s: %s\n", name.c_str(), result.reason.c_str());
        break;
    }
    return exit_failure;
}

// The palette file named on the command line, if any. One that cannot be
// had is refused before anything is written: it would colour the sheet, or
// map the bank, otherwise than the user asked.
int read_palette(const char *palette_file, std::optional<sheet_palette> &palette)
{
    if (palette_file == nullptr)
        return 0;
    palette.emplace();
    return report(load_sheet_palette(palette_file, *palette), palette_file, "palette file");
}

// Each warning of an operation, as a line naming the file it is about.
void add_warnings(std::vector<std::string> &warnings, const std::string &name, const std::vector<std::string> &found)
{
    for (const std::string &text : found)
        warnings.push_back("Warning: " + name + ": " + text);
}

int unpack(const std::string &base, const char *palette_file)
{
    std::optional<sheet_palette> palette;
    int status = read_palette(palette_file, palette);
    if (status != 0)
        return status;

    std::string name = base + ".gob";
    gob_bank bank;
    sheet_result read;
    {
        stream_handle gob = open_file(name, "rb");
        if (!gob)
            return report(open_failure(), name, "GOB file", base);
        uint64_t length = 0;
        read = measure_file_length(gob.get(), length);
        // Images that all fit on the sheet hold no more pixels than it has,
        // so a larger bank is sized but its pixels are never copied.
        if (read.status == sheet_status::ok)
            read = read_gob(gob.get(), bank, length, sheet_canvas_size);
        if (read.status != sheet_status::ok && read.status != sheet_status::too_large)
            return report(read, name, "GOB file");
    }

    // A sheet that leaves images off would build a smaller bank later.
    const sheet_layout layout = lay_out_sheet(bank);
    const std::string left_off = count_images_left_off(bank, layout);
    if (!left_off.empty()) {
        std::printf("Couldn't lay out %s: %s\n%s\n", name.c_str(), left_off.c_str(),
                    explain_sheet_layout(layout).c_str());
        return exit_failure;
    }
    if (read.status != sheet_status::ok)
        return report(read, name, "GOB file");

    sheet_canvas canvas;
    draw_sheet_images(bank, layout.placements, canvas);

    name = base + ".pcx";
    status = report(write_sheet_picture(name, canvas, palette ? &*palette : nullptr), name, "sheet picture", base);
    if (status != 0)
        return status;
    name = base + ".txt";
    return report(write_sheet_description(name, bank, layout.placements), name, "sheet description", base);
}

// The sheet picture's palette indices: as they are, or with a palette found
// by each pixel's colour, with the pixels whose colour it lacks marked.
int read_sheet_indices(const std::string &name, const std::string &base, const sheet_palette *palette,
                       sheet_colour_picture &picture, palette_mapping &mapping)
{
    if (palette == nullptr)
        return report(read_sheet_picture(name, mapping.canvas), name, "sheet picture", base);
    const int status = report(read_sheet_colour_picture(name, picture), name, "sheet picture", base);
    if (status == 0)
        map_to_palette(picture, *palette, mapping);
    return status;
}

// Things that build the bank as asked but may not be what was meant go to
// `warnings`, to be printed after the run's own messages.
int build_bank(const std::string &base, const char *palette_file, std::vector<std::string> &warnings)
{
    std::optional<sheet_palette> palette;
    int status = read_palette(palette_file, palette);
    if (status != 0)
        return status;

    sheet_colour_picture picture;
    palette_mapping mapping;
    std::string name = base + ".pcx";
    status = read_sheet_indices(name, base, palette ? &*palette : nullptr, picture, mapping);
    if (status != 0)
        return status;

    gob_bank bank;
    std::vector<sheet_placement> cuts;
    std::vector<std::string> found;
    name = base + ".txt";
    status = report(read_sheet_description(name, mapping.canvas, bank, &cuts, &found), name, "sheet description", base);
    add_warnings(warnings, name, found);
    if (status != 0)
        return status;
    if (palette) {
        found.clear();
        name = base + ".pcx";
        status = report(check_cut_colours(picture, mapping, bank, cuts, palette_file, found), name, "sheet picture");
        add_warnings(warnings, name, found);
        if (status != 0)
            return status;
    }

    name = base + ".gob";
    stream_handle gob = open_file(name, "wb");
    if (!gob)
        return report(open_failure(), name, "GOB file", base);
    sheet_result result = write_gob(gob.get(), bank);
    if (result.status == sheet_status::bad_input)
        result.status = sheet_status::write_failed;
    if (result.status == sheet_status::ok)
        result = close_written_file(gob);
    status = report(result, name, "GOB file");
    if (status != 0)
        return status;
    std::printf("%s build\n", name.c_str());
    const sheet_layout layout = lay_out_sheet(bank);
    const std::string left_off = count_images_left_off(bank, layout);
    if (!left_off.empty())
        add_warnings(warnings, name,
                     {"it will not unpack again, as " + left_off + ": " + explain_sheet_layout(layout)});
    return 0;
}

// Warnings come after everything else the build prints, also after a failure
// that they may explain.
int build(const std::string &base, const char *palette_file)
{
    std::vector<std::string> warnings;
    const int status = build_bank(base, palette_file, warnings);
    for (const std::string &line : warnings)
        std::printf("%s\n", line.c_str());
    return status;
}

void print_usage()
{
    std::printf("Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return exit_failure;
    switch (find_standard_option(argc, argv)) {
    case standard_option::help:
        print_usage();
        return 0;
    case standard_option::version:
        write_version_line(stdout, "boingle-sheetpress");
        return 0;
    case standard_option::none:
        break;
    }
    if (argc < 2) {
        print_usage();
        return exit_usage;
    }
    const std::string first = argv[1];
    // Only the first two characters select unpacking: -ux and -unpack unpack
    // too. Building through a palette is "-p" exactly.
    const bool unpacking = first.size() >= 2 && first[0] == '-' && first[1] == 'u';
    const bool mapping = first == "-p";
    if ((first[0] == '-' && !unpacking && !mapping) || (unpacking && argc < 3) || (mapping && argc < 4)) {
        print_usage();
        return exit_usage;
    }
    try {
        if (unpacking)
            return unpack(argv[2], argc > 3 ? argv[3] : nullptr);
        if (mapping)
            return build(argv[3], argv[2]);
        return build(first, nullptr);
    } catch (const std::bad_alloc &) {
        std::printf("Not enough memory!\n");
        return exit_failure;
    }
}
