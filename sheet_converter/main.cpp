// SPDX-License-Identifier: MIT
// boingle-sheetpress: unpacks a GOB sprite bank to an editable sprite sheet
// (base.pcx, or base.png with --png, and base.txt), or builds base.gob back
// from such a sheet, taking the palette indices as they are or, with -p,
// finding each pixel's index by its colour in a palette.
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
#include "sheet_build.h"
#include "sheet_command_line.h"
#include "sheet_report.h"
#include "sheet_unpack.h"
#include "standard_streams.h"
#include "terminal_escape.h"

namespace {

int unpack(const command_line &line)
{
    std::optional<sheet_palette> palette;
    std::vector<std::string> warnings;
    int status = read_palette(line.palette_file, palette, warnings);
    print_lines(warnings);
    if (status != 0)
        return status;

    const std::string gob_name = line.base + ".gob";
    gob_bank bank;
    sheet_layout layout;
    status = read_bank_to_lay_out(gob_name, line.base, bank, layout);
    if (status != 0)
        return status;

    sheet_canvas canvas;
    draw_sheet_images(bank, layout, canvas);

    const std::string picture_name = line.base + picture_extension(line.png);
    sheet_output picture;
    status = write_sheet_picture_file(picture_name, line.base, line.png, canvas, palette, picture);
    if (status != 0)
        return status;
    const std::string description_name = line.base + ".txt";
    sheet_output description;
    status = write_sheet_description_file(description_name, line.base, bank, layout, palette, description);
    if (status != 0)
        return status;

    // Both files are complete: only now does either replace the old one.
    if (!flush_standard_output())
        return sheet_exit_failure;
    status = report(publish_sheet_output(picture), picture_name, "sheet picture");
    if (status != 0)
        return status;
    return report(publish_sheet_output(description), description_name, "sheet description");
}

// The bank, complete in `gob` but not yet under its name.
int build_bank(const command_line &line, sheet_output &gob, std::vector<std::string> &warnings)
{
    const std::string picture_name = line.base + picture_extension(line.png);
    int status = refuse_sheet_as_palette(picture_name, line.palette_file);
    if (status != 0)
        return status;
    build_palette through;
    status = choose_build_palette(line.base, line.palette_file, through, warnings);
    if (status != 0)
        return status;

    sheet_read sheet;
    status = read_sheet_for_build(line.base, line.png, through, sheet, warnings);
    if (status != 0)
        return status;
    gob_bank bank;
    std::vector<sheet_placement> cuts;
    status = read_description_for_build(line.base, sheet.mapping.canvas, bank, cuts, warnings);
    if (status == 0 && sheet.mapped)
        status = check_mapped_images(line.base, picture_name, sheet, cuts, through, bank, warnings);
    if (status != 0)
        return status;
    warn_of_sheet_coverage(sheet, through.colours.has_value(), bank, cuts, line.base, line.png, warnings);

    const std::string name = line.base + ".gob";
    status = write_bank(name, line.base, bank, line.checking, gob);
    if (status != 0)
        return status;
    report_built(name, line.base, picture_name, sheet, through, line.checking, bank, warnings);
    return 0;
}

// Warnings come after everything else the build prints, also after a failure
// that they may explain. Everything that can still fail, standard output
// included, fails before the old bank is replaced.
int build(const command_line &line)
{
    std::vector<std::string> warnings;
    sheet_output gob;
    const int status = build_bank(line, gob, warnings);
    print_lines(warnings);
    if (status != 0 || line.checking)
        return status;
    if (!flush_standard_output())
        return sheet_exit_failure;
    return report(publish_sheet_output(gob), line.base + ".gob", "GOB file");
}

// The run's status: what the mode gives, unless standard output was lost.
int run(int argc, char **argv)
{
    command_line line;
    const command_line_reading reading = read_command_line(argc, argv, line);
    switch (reading.answer) {
    case command_line_answer::help:
        print_help();
        return 0;
    case command_line_answer::version:
        write_version_line(stdout, "boingle-sheetpress");
        return 0;
    case command_line_answer::usage:
        if (!reading.fault.empty())
            std::fprintf(stderr, "%s\n", reading.fault.c_str());
        print_usage();
        return sheet_exit_usage;
    case command_line_answer::run:
        break;
    }
    try {
        if (line.unpacking)
            return unpack(line);
        return build(line);
    } catch (const std::bad_alloc &) {
        std::printf("Not enough memory!\n");
        return sheet_exit_failure;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return sheet_exit_failure;
    read_name_charset();
    return finish_standard_output(run(argc, argv), sheet_exit_failure);
}
