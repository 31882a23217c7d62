// SPDX-License-Identifier: MIT
// boingle-sheetpress: unpacks a GOB sprite bank to an editable sprite sheet
// (base.pcx, or base.png with --png, and base.txt), or builds base.gob back
// from such a sheet, taking the palette indices as they are or, with -p,
// finding each pixel's index by its colour in a palette.
//
// Every message goes to standard output, a build's warnings after all else.
// Exit status: 0 success, 1 usage, 255 any other failure; nothing already
// written is removed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "boingle_version.h"
#include "gob_bank.h"
#include "palette_file.h"
#include "palette_mapping.h"
#include "sheet_coverage.h"
#include "sheet_description.h"
#include "sheet_layout.h"
#include "sheet_output.h"
#include "sheet_picture.h"
#include "sheet_png.h"
#include "sheet_warnings.h"
#include "standard_streams.h"
#include "stream_handle.h"
#include "terminal_escape.h"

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

// Each warning of an operation, as a line naming the file it is about.
void add_warnings(std::vector<std::string> &warnings, const std::string &name, const std::vector<std::string> &found)
{
    for (const std::string &text : found)
        warnings.push_back("Warning: " + name + ": " + text);
}

// The palette file named on the command line, if any. One that cannot be
// had is refused before anything is written: it would colour the sheet, or
// map the bank, otherwise than the user asked.
int read_palette(const char *palette_file, std::optional<sheet_palette> &palette, std::vector<std::string> &warnings)
{
    if (palette_file == nullptr)
        return 0;
    palette.emplace();
    std::vector<std::string> found;
    const int status = report(load_sheet_palette(palette_file, *palette, &found), palette_file, "palette file");
    add_warnings(warnings, palette_file, found);
    return status;
}

// The command line: what the Part's own arguments say, and the options
// --png and -p wherever they stand.
struct command_line {
    bool unpacking = false;
    bool png = false;
    bool checking = false; // --check: a build in memory that writes nothing
    std::string base;
    const char *palette_file = nullptr; // unpacking: the palette to draw in; building: -p's
};

enum class option_read { not_an_option, taken, malformed };

// Takes argv[i] when it is --png, --check or -p PALETTE, moving i past what
// it took. A second -p, or one without its palette, is malformed.
option_read read_option(int argc, char **argv, int &i, command_line &line)
{
    const std::string word = argv[i];
    if (word == "--png" || word == "--check") {
        (word == "--png" ? line.png : line.checking) = true;
        ++i;
        return option_read::taken;
    }
    if (word != "-p")
        return option_read::not_an_option;
    if (i + 1 >= argc || line.palette_file != nullptr)
        return option_read::malformed;
    line.palette_file = argv[i + 1];
    i += 2;
    return option_read::taken;
}

// False for a malformed command line. Before the mode's own first argument
// only --png, --check and -p PALETTE are taken. After "-u" every argument but
// --png and --check counts, BASE and then the palette; after a build's BASE
// only --png, --check and -p are read and any other word is ignored. An
// unpack has nothing to check.
bool read_command_line(int argc, char **argv, command_line &line)
{
    int i = 1;
    option_read read = option_read::taken;
    while (i < argc && (read = read_option(argc, argv, i, line)) == option_read::taken) {
    }
    if (read == option_read::malformed || i >= argc)
        return false;
    const std::string first = argv[i++];
    // Only the first two characters select unpacking: -ux and -unpack unpack too.
    line.unpacking = first.size() >= 2 && first[0] == '-' && first[1] == 'u';
    if ((first[0] == '-' && !line.unpacking) || (line.unpacking && line.palette_file != nullptr))
        return false;
    if (!line.unpacking) {
        line.base = first;
        while (i < argc) {
            read = read_option(argc, argv, i, line);
            if (read == option_read::malformed)
                return false;
            if (read == option_read::not_an_option)
                ++i;
        }
        return true;
    }
    std::vector<const char *> words;
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--png" || word == "--check")
            (word == "--png" ? line.png : line.checking) = true;
        else
            words.push_back(argv[i]);
    }
    if (words.empty() || line.checking)
        return false;
    line.base = words[0];
    if (words.size() > 1)
        line.palette_file = words[1];
    return true;
}

const char *picture_extension(bool png)
{
    return png ? ".png" : ".pcx";
}

// Reads the bank and lays it out. Images laid out on a sheet hold no more
// pixels than it has, so a bank whose pixels exceed the sheet's is laid out
// by its sizes alone and its pixels copied only once its sheet is known: a
// small file whose records share their bytes is never copied into more than
// its sheet would hold.
int read_bank_to_lay_out(const std::string &name, const std::string &base, gob_bank &bank, sheet_layout &layout)
{
    stream_handle gob;
    sheet_result read = open_input_file(name, gob);
    if (read.status != sheet_status::ok)
        return report(read, name, "GOB file", base);
    uint64_t length = 0;
    read = measure_file_length(gob.get(), length);
    if (read.status == sheet_status::ok)
        read = read_gob(gob.get(), bank, length, sheet_canvas_size);
    if (read.status != sheet_status::ok && read.status != sheet_status::too_large)
        return report(read, name, "GOB file");
    layout = lay_out_sheet(bank);
    const std::string too_large = sheet_layout_fault(layout);
    if (!too_large.empty()) {
        std::printf("Couldn't lay out %s: %s\n%s\n", name.c_str(), too_large.c_str(),
                    explain_sheet_layout(layout).c_str());
        return exit_failure;
    }
    if (read.status == sheet_status::too_large) {
        bank = gob_bank();
        read = std::fseek(gob.get(), 0, SEEK_SET) == 0
                   ? read_gob(gob.get(), bank, length, static_cast<uint64_t>(layout.width * layout.height))
                   : sheet_failure(sheet_status::read_failed, system_reason("cannot seek"));
    }
    return report(read, name, "GOB file");
}

int unpack(const std::string &base, const char *palette_file, bool png)
{
    std::optional<sheet_palette> palette;
    std::vector<std::string> warnings;
    int status = read_palette(palette_file, palette, warnings);
    for (const std::string &line : warnings)
        std::printf("%s\n", line.c_str());
    if (status != 0)
        return status;

    std::string name = base + ".gob";
    gob_bank bank;
    sheet_layout layout;
    status = read_bank_to_lay_out(name, base, bank, layout);
    if (status != 0)
        return status;

    sheet_canvas canvas;
    draw_sheet_images(bank, layout, canvas);

    const std::string picture_name = base + picture_extension(png);
    const sheet_palette *colours = palette ? &*palette : nullptr;
    sheet_output picture;
    sheet_result written = open_sheet_output(picture_name, picture);
    if (written.status == sheet_status::ok)
        written = png ? write_png_sheet(picture.stream.get(), canvas, colours)
                      : write_sheet_picture(picture.stream.get(), canvas, colours);
    if (written.status == sheet_status::ok)
        written = finish_sheet_output(picture);
    status = report(written, picture_name, "sheet picture", base);
    if (status != 0)
        return status;
    const std::string description_name = base + ".txt";
    // The palette the sheet is drawn in goes into the description, where
    // editors leave it, so that a build can map a rebuilt palette back.
    const sheet_palette ramp = default_sheet_palette();
    sheet_output description;
    written = open_sheet_output(description_name, description);
    if (written.status == sheet_status::ok)
        written = write_sheet_description(description.stream.get(), bank, layout.placements,
                                          colours != nullptr ? colours : &ramp);
    if (written.status == sheet_status::ok)
        written = finish_sheet_output(description);
    status = report(written, description_name, "sheet description", base);
    if (status != 0)
        return status;

    // Both files are complete: only now does either replace the old one.
    if (!flush_standard_output())
        return exit_failure;
    status = report(publish_sheet_output(picture), picture_name, "sheet picture");
    if (status != 0)
        return status;
    return report(publish_sheet_output(description), description_name, "sheet description");
}

// The sheet picture's palette indices: as they are, or with a palette found
// by each pixel's colour, with the pixels whose colour it lacks marked.
sheet_result read_sheet_indices(const std::string &name, bool png, const sheet_palette *palette,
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
        map_to_palette(picture, *palette, mapping);
    else
        std::swap(mapping.canvas, picture.indices);
    return result;
}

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

// The sheet picture of the other kind, when it is there: which option builds it.
void print_other_picture_hint(const std::string &base, bool png)
{
    const std::string other = base + picture_extension(!png);
    struct stat status;
    if (stat_path(other, status))
        std::printf("%s is there: %s builds from it\n", other.c_str(), other_picture_option(png));
}

bool is_newer(const timespec &a, const timespec &b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// A picture of the sheet's base name changed after the sheet picture that was
// read is likely the one that was edited: the sheet picture of the other kind,
// or what an editor saves in its own format (GIMP's Ctrl+S writes .xcf) or
// exported to another.
void warn_of_newer_pictures(const std::string &base, bool png, std::vector<std::string> &warnings)
{
    const std::string read = base + picture_extension(png);
    struct stat read_status;
    if (!stat_path(read, read_status))
        return;
    for (const char *extension : {picture_extension(!png), ".xcf", ".kra", ".ora", ".psd", ".aseprite", ".ase", ".jpg",
                                  ".jpeg", ".gif", ".bmp"}) {
        const std::string other = base + extension;
        struct stat other_status;
        if (!stat_path(other, other_status) || !is_newer(other_status.st_mtim, read_status.st_mtim))
            continue;
        const std::string fix = extension == picture_extension(!png)
                                    ? std::string(other_picture_option(png)) + " builds from it"
                                    : "export it as " + read + " to build from it";
        add_warnings(warnings, other, {"it is newer than " + read + ", which this build read; " + fix});
    }
}

// The palette that a build finds each pixel's index through: -p's, or the
// one that the description records, which a plain build takes only where
// the picture's own colours are not those of its indices there.
struct build_palette {
    std::optional<sheet_palette> colours;
    bool recorded = false;
    std::string name; // as messages name it
};

// True when every pixel kept its own index: an indexed picture whose
// colours are those of the palette at its indices.
bool mapping_keeps_indices(const sheet_colour_picture &picture, const palette_mapping &mapping)
{
    if (!picture.indexed)
        return false;
    for (size_t p = 0; p < picture.indices.bytes.size(); ++p)
        if (mapping.missing[p] || mapping.canvas.bytes[p] != picture.indices.bytes[p])
            return false;
    return true;
}

// A PNG sheet from before the unpack recorded its palette: the unpack writes
// 256 entries and no transparency, so fewer or a tRNS chunk mean that an
// editor or an optimiser rebuilt the palette, and the indices may not be the
// ones drawn.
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

// The images cut from a sheet whose indices were found by colour: colours
// that stand at several entries take the old bank's index where it is one of
// them; a colour the palette lacks is refused, and so, through the recorded
// palette, is one whose entry nothing tells.
int check_mapped_images(const std::string &base, const std::string &picture_name, const sheet_colour_picture &picture,
                        palette_mapping &mapping, const std::vector<sheet_placement> &cuts,
                        const build_palette &through, gob_bank &bank, std::vector<std::string> &warnings)
{
    gob_bank old_bank;
    if (std::find(mapping.shared.begin(), mapping.shared.end(), 1) != mapping.shared.end() &&
        read_old_bank(base + ".gob", old_bank))
        settle_shared_by_old_bank(mapping, old_bank, cuts, bank);
    std::vector<std::string> found;
    sheet_result result = check_cut_colours(picture, mapping, bank, cuts, through.name, found, through.recorded);
    if (result.status != sheet_status::ok && through.recorded)
        result.reason += "\nA plain build maps the colours back to the palette that the sheet was unpacked with, as " +
                         base + ".txt records it: save the sheet keeping that palette, or build with -p PALETTE";
    add_warnings(warnings, picture_name, warnings_of_a_kind(found));
    return report(result, picture_name, "sheet picture");
}

// -p's palette, or else the one that the description records.
int choose_build_palette(const std::string &base, const char *palette_file, build_palette &through,
                         std::vector<std::string> &warnings)
{
    if (palette_file != nullptr) {
        through.name = palette_file;
        return read_palette(palette_file, through.colours, warnings);
    }
    // Only a regular file is looked into here: the build's own read of the
    // description says what is wrong with anything else.
    sheet_palette recorded;
    struct stat status;
    const std::string description = base + ".txt";
    if (stat_path(description, status) && S_ISREG(status.st_mode) && find_recorded_palette(description, recorded)) {
        through.colours = recorded;
        through.recorded = true;
        through.name = "recorded in " + base + ".txt";
    }
    return 0;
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
    warnings.push_back("Note: " + name + ": the next unpack lays it out on a " +
                       sheet_size_name(layout.width, layout.height) + " sheet, " + (larger ? "larger than" : "not") +
                       " the " + sheet_size_name(read.width, read.height) + " of " + picture_name + ": " +
                       explain_sheet_layout(layout));
}

// Drawn pixels that no record cuts, and records that cut the same pixels;
// neither changes the bank. `mapped`: the canvas was found through a palette.
void warn_of_sheet_coverage(const palette_mapping &mapping, bool mapped, const gob_bank &bank,
                            const std::vector<sheet_placement> &cuts, const std::string &base, bool png,
                            std::vector<std::string> &warnings)
{
    uint64_t more = 0;
    std::vector<std::string> overlaps = find_overlapping_images(bank, cuts, warnings_shown_per_kind, more);
    if (more > 0)
        overlaps.push_back(more_warnings_line(more));
    add_warnings(warnings, base + ".txt", overlaps);
    const std::string stray = find_stray_pixels(mapping.canvas, mapped ? &mapping.missing : nullptr, bank, cuts);
    if (!stray.empty())
        add_warnings(warnings, base + picture_extension(png), {stray});
}

// Writes the bank beside the old one, complete but not yet under its name; or,
// checking, only in memory, where write_gob refuses what it would refuse on
// a disk.
int write_bank(const std::string &name, const std::string &base, const gob_bank &bank, bool checking, sheet_output &gob)
{
    char *memory_bytes = nullptr;
    size_t memory_size = 0;
    sheet_result result;
    if (checking) {
        FILE *memory = open_memstream(&memory_bytes, &memory_size);
        if (memory == nullptr)
            throw std::bad_alloc();
        result = write_gob(memory, bank);
        std::fclose(memory);
        std::free(memory_bytes);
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

// Things that build the bank as asked but may not be what was meant go to
// `warnings`, to be printed after the run's own messages.
int build_bank(const std::string &base, const char *palette_file, bool png, bool checking, sheet_output &gob,
               std::vector<std::string> &warnings)
{
    const std::string picture_name = base + picture_extension(png);
    // Mapping a sheet through its own palette would find every index
    // unchanged, reordered entries included: the user meant another palette.
    struct stat palette_status;
    struct stat picture_status;
    if (palette_file != nullptr && stat_path(palette_file, palette_status) && stat_path(picture_name, picture_status) &&
        palette_status.st_dev == picture_status.st_dev && palette_status.st_ino == picture_status.st_ino) {
        std::printf("Couldn't build through the palette of %s: it is the sheet picture %s itself; -p takes the "
                    "palette that the sheet was drawn with\n",
                    palette_file, picture_name.c_str());
        return exit_failure;
    }

    build_palette through;
    int status = choose_build_palette(base, palette_file, through, warnings);
    if (status != 0)
        return status;

    sheet_colour_picture picture;
    palette_mapping mapping;
    std::string name = picture_name;
    const sheet_result read =
        read_sheet_indices(name, png, through.colours ? &*through.colours : nullptr, picture, mapping);
    status = report(read, name, "sheet picture", base);
    if (read.status == sheet_status::cannot_open)
        print_other_picture_hint(base, png);
    if (status != 0)
        return status;
    warn_of_newer_pictures(base, png, warnings);
    std::vector<std::string> found;
    if (png && !through.colours)
        warn_of_rebuilt_png_palette(picture, found);
    add_warnings(warnings, name, found);
    // A sheet whose colours are still those of its indices builds as it is.
    const bool mapped = through.colours && !(through.recorded && mapping_keeps_indices(picture, mapping));

    gob_bank bank;
    std::vector<sheet_placement> cuts;
    found.clear();
    name = base + ".txt";
    status = report(read_sheet_description(name, mapping.canvas, bank, &cuts, &found), name, "sheet description", base);
    add_warnings(warnings, name, found);
    if (status == 0 && mapped)
        status = check_mapped_images(base, picture_name, picture, mapping, cuts, through, bank, warnings);
    if (status != 0)
        return status;
    warn_of_sheet_coverage(mapping, through.colours.has_value(), bank, cuts, base, png, warnings);

    name = base + ".gob";
    status = write_bank(name, base, bank, checking, gob);
    if (status != 0)
        return status;
    if (mapped && through.recorded)
        std::printf("%s: its palette is not the one recorded in %s.txt; each colour was mapped back to its index "
                    "there\n",
                    picture_name.c_str(), base.c_str());
    std::printf(checking ? "%s build checked, nothing written\n" : "%s build\n", name.c_str());
    note_next_unpack(bank, mapping.canvas, name, picture_name, warnings);
    return 0;
}

// Warnings come after everything else the build prints, also after a failure
// that they may explain. Everything that can still fail, standard output
// included, fails before the old bank is replaced.
int build(const std::string &base, const char *palette_file, bool png, bool checking)
{
    std::vector<std::string> warnings;
    sheet_output gob;
    const int status = build_bank(base, palette_file, png, checking, gob, warnings);
    for (const std::string &line : warnings)
        std::printf("%s\n", line.c_str());
    if (status != 0 || checking)
        return status;
    if (!flush_standard_output())
        return exit_failure;
    return report(publish_sheet_output(gob), base + ".gob", "GOB file");
}

void print_usage()
{
    std::printf("Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n");
}

// The usage and the options that came after it, for --help.
void print_help()
{
    print_usage();
    std::printf("\t--png the sheet picture is <file>.png, an 8-bit indexed PNG, instead of <file>.pcx;\n"
                "\t      a build reads indexed PNGs of 1, 2, 4 or 8 bits, and through a palette\n"
                "\t      greyscale, RGB and RGBA ones too\n"
                "\t-p PALETTE builds each pixel's index from its colour in the palette of PALETTE,\n"
                "\t      for a sheet that an editor saved with its palette reordered or in colours;\n"
                "\t      without -p, a build does so through the palette that the unpack recorded in\n"
                "\t      <file>.txt wherever the picture's colours are not those of its indices there,\n"
                "\t      and refuses colours it cannot map back. A colour at several entries takes\n"
                "\t      the index that the old <file>.gob has at that pixel, when it is one of them\n"
                "\t--check builds in memory and prints what the build would print, but writes nothing\n"
                "\t      --png, --check and -p may stand before or after <file>\n"
                "\t-u lays the bank out on a 400 x 256 sheet, or on a larger one (at most 16384 x 16384)\n"
                "\t      when it does not fit there; every file is replaced only once it is complete\n"
                "\t[palette.pcx] and PALETTE: a PCX picture that ends in a 256-colour palette, a PNG\n"
                "\t      (without a PLTE, its colours in pixel order), a JASC-PAL or GIMP palette, or\n"
                "\t      768 bytes of red, green, blue (772 with a count); one that cannot be read is\n"
                "\t      refused. A build's warnings follow its lines, at most 20 of a kind: a newer\n"
                "\t      picture of <file>'s name (.xcf, .png, .jpg, ...), drawn pixels that no record\n"
                "\t      cuts, records that overlap, words that are not keys\n");
}

// The run's status: what the mode gives, unless standard output was lost.
int run(int argc, char **argv)
{
    switch (find_standard_option(argc, argv)) {
    case standard_option::help:
        print_help();
        return 0;
    case standard_option::version:
        write_version_line(stdout, "boingle-sheetpress");
        return 0;
    case standard_option::none:
        break;
    }
    command_line line;
    if (!read_command_line(argc, argv, line)) {
        print_usage();
        return exit_usage;
    }
    try {
        if (line.unpacking)
            return unpack(line.base, line.palette_file, line.png);
        return build(line.base, line.palette_file, line.png, line.checking);
    } catch (const std::bad_alloc &) {
        std::printf("Not enough memory!\n");
        return exit_failure;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return exit_failure;
    read_name_charset();
    return finish_standard_output("boingle-sheetpress", run(argc, argv), exit_failure);
}
