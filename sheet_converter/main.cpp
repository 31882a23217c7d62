// SPDX-License-Identifier: MIT
// boingle-sheetpress: unpacks a GOB sprite bank to an editable sprite sheet
// (base.pcx, or base.png with --png, and base.txt), or builds base.gob back
// from such a sheet, taking the palette indices as they are or, with -p,
// finding each pixel's index by its colour in a palette; also starts a sheet
// from nothing (--new), draws a preview of one (--preview) and writes a
// palette for an editor (--export-palette).
//
// Every message goes to standard output, a build's warnings after all else,
// but for the line that names what is wrong with a command line. Exit
// status: 0 success, 1 usage, 128 + N after stop signal N, 255 any other
// failure; no file is replaced by an incomplete one.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "boingle_version.h"
#include "palette_export.h"
#include "sheet_build.h"
#include "sheet_command_line.h"
#include "sheet_file_clash.h"
#include "sheet_lock.h"
#include "sheet_names.h"
#include "sheet_png.h"
#include "sheet_preview.h"
#include "sheet_report.h"
#include "sheet_unpack.h"
#include "standard_streams.h"
#include "stop_signal.h"
#include "terminal_escape.h"

namespace {

// The names of the sheet's files, in the case that the directory has them.
sheet_names find_names(const command_line &line, int &status)
{
    std::string fault;
    sheet_names names = find_sheet_names(line.base, line.png, fault);
    if (!fault.empty()) {
        std::printf("%s\n", fault.c_str());
        status = sheet_exit_failure;
    }
    return names;
}

// 0, or the failure status after naming the output that would replace an
// input.
int refuse_file_clash(const std::vector<std::string> &outputs, const std::vector<std::string> &inputs)
{
    const std::string clash = find_file_clash(outputs, inputs);
    if (clash.empty())
        return 0;
    std::printf("%s\n", clash.c_str());
    return sheet_exit_failure;
}

// The one file of a run written complete, then, unless a stop signal came or
// standard output was lost, given its name.
template <typename writer> int write_and_publish(const std::string &name, const char *kind, writer write)
{
    sheet_output output;
    int status = write_complete_file(name, kind, {}, output, write);
    if (status == 0)
        status = report_stop(name);
    if (status != 0)
        return status;
    if (!flush_standard_output())
        return sheet_exit_failure;
    return report(publish_sheet_output(output), name, kind);
}

// A new sheet never replaces one that is there.
int refuse_existing_sheet(const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        struct stat status;
        if (lstat(name.c_str(), &status) == 0) {
            std::printf("%s\n",
                        program_line(name, "is there already; --new starts a sheet only where there is none").c_str());
            return sheet_exit_failure;
        }
    }
    return 0;
}

// --export-palette: -p's palette, or the one that the description records,
// written for an editor.
int export_palette(const command_line &line)
{
    std::string fault;
    const std::string description_name =
        line.palette_file != nullptr ? std::string() : find_name_in_any_case(line.base + ".txt", fault);
    palette_export_kind kind = palette_export_kind::gimp;
    if (fault.empty() && !find_palette_export_kind(line.palette_export, kind))
        fault = program_line(line.palette_export, "is not named .gpl, .pal, .act or .png, the kinds that are written");
    if (fault.empty())
        fault = find_file_clash({line.palette_export},
                                {line.palette_file != nullptr ? std::string(line.palette_file) : description_name});
    if (!fault.empty()) {
        std::printf("%s\n", fault.c_str());
        return sheet_exit_failure;
    }
    std::optional<sheet_palette> palette;
    std::vector<std::string> warnings;
    int status = read_palette(line.palette_file, palette, warnings);
    print_lines(warnings);
    if (status != 0)
        return status;
    if (!palette) {
        palette.emplace();
        if (!find_recorded_palette(description_name, *palette)) {
            std::printf("%s\n", program_line(description_name, "records no palette that can be read: unpack the "
                                                               "bank again to record one, or give -p PALETTE")
                                    .c_str());
            return sheet_exit_failure;
        }
    }
    return write_and_publish(line.palette_export, "palette file",
                             [&](FILE *stream) { return write_palette_export(stream, *palette, kind); });
}

// --preview: the sheet in its colours with its records marked, beside it.
int preview(const command_line &line)
{
    int status = 0;
    const sheet_names names = find_names(line, status);
    if (status != 0)
        return status;
    const std::string name = line.base + "-preview.png";
    status = refuse_file_clash({name}, {names.picture, names.description});
    if (status != 0)
        return status;
    sheet_colour_picture picture;
    const sheet_result read = line.png ? read_png_sheet(names.picture, png_sheet_use::colours, picture)
                                       : read_sheet_colour_picture(names.picture, picture);
    status = report(read, names.picture, "sheet picture", line.base);
    if (status != 0)
        return status;
    gob_bank bank;
    std::vector<sheet_placement> cuts;
    status = report(read_sheet_description(names.description, picture.indices, bank, &cuts), names.description,
                    "sheet description", line.base);
    if (status != 0)
        return status;
    const sheet_preview drawn = draw_sheet_preview(picture, bank, cuts);
    return write_and_publish(name, "preview picture",
                             [&](FILE *stream) { return write_png_rgb(stream, drawn.width, drawn.height, drawn.rgb); });
}

int unpack(const command_line &line)
{
    int status = 0;
    const sheet_names names = find_names(line, status);
    if (status != 0)
        return status;
    const std::string &gob_name = names.gob;
    const std::string &picture_name = names.picture;
    const std::string &description_name = names.description;
    std::vector<std::string> inputs = {gob_name};
    if (line.palette_file != nullptr)
        inputs.push_back(line.palette_file);
    status = refuse_file_clash({picture_name, description_name}, inputs);
    if (status != 0)
        return status;

    if (line.starting)
        status = refuse_existing_sheet({picture_name, description_name});
    if (status != 0)
        return status;

    std::optional<sheet_palette> palette;
    std::vector<std::string> warnings;
    status = read_palette(line.palette_file, palette, warnings);
    print_lines(warnings);
    if (status != 0)
        return status;

    // A new sheet is that of a bank of no images.
    gob_bank bank;
    sheet_layout layout = lay_out_sheet(bank);
    if (!line.starting)
        status = read_bank_to_lay_out(gob_name, line.base, bank, layout);
    if (status == 0)
        status = report_stop(line.base);
    if (status != 0)
        return status;

    sheet_canvas canvas;
    draw_sheet_images(bank, layout, canvas);

    sheet_output picture;
    status = write_sheet_picture_file(picture_name, line.base, line.png, canvas, palette, picture);
    if (status == 0)
        status = report_stop(line.base);
    if (status != 0)
        return status;
    sheet_output description;
    status = write_sheet_description_file(description_name, line.base, bank, layout, palette, description);
    if (status != 0)
        return status;

    // Both files are complete: only now does either replace the old one,
    // and no other run publishes or reads a pair meanwhile.
    sheet_lock lock;
    status = lock_sheet_pair(line.base, true, lock);
    if (status == 0)
        status = report_stop(line.base);
    // Another run may have published a sheet since the first look.
    if (status == 0 && line.starting)
        status = refuse_existing_sheet({picture_name, description_name});
    if (status != 0)
        return status;
    if (!flush_standard_output())
        return sheet_exit_failure;
    status = report(publish_sheet_output(picture), picture_name, "sheet picture");
    if (status != 0)
        return status;
    return report(publish_sheet_output(description), description_name, "sheet description");
}

// The bank, complete in `gob` but not yet under its name.
int build_bank(const command_line &line, const sheet_names &names, sheet_output &gob,
               std::vector<std::string> &warnings)
{
    const std::string &picture_name = names.picture;
    const std::string &description_name = names.description;
    const std::string &name = names.gob;
    int status = refuse_sheet_as_palette(picture_name, line.palette_file);
    if (status != 0)
        return status;
    std::vector<std::string> inputs = {picture_name, description_name};
    if (line.palette_file != nullptr)
        inputs.push_back(line.palette_file);
    if (!line.checking)
        status = refuse_file_clash({name}, inputs);
    if (status != 0)
        return status;

    // The pair is read while no unpack publishes a new one.
    sheet_lock lock;
    status = lock_sheet_pair(line.base, false, lock);
    if (status != 0)
        return status;
    build_palette through;
    status = choose_build_palette(description_name, line.palette_file, through, warnings);
    if (status != 0)
        return status;

    sheet_read sheet;
    status = read_sheet_for_build(picture_name, line.base, line.png, line.nearest, through, sheet, warnings);
    if (status == 0)
        status = report_stop(line.base);
    if (status != 0)
        return status;
    gob_bank bank;
    std::vector<sheet_placement> cuts;
    status = read_description_for_build(description_name, line.base, picture_name, sheet.mapping.canvas, bank, cuts,
                                        warnings);
    unlock_sheet_pair(lock);
    if (status == 0)
        status = report_stop(line.base);
    if (status == 0 && sheet.mapped)
        status = check_mapped_images(names, sheet, cuts, through, bank, warnings);
    if (status != 0)
        return status;
    warn_of_sheet_coverage(sheet, sheet.by_colour, bank, cuts, names, warnings);

    status = write_bank(name, line.base, bank, line.checking, gob);
    if (status != 0)
        return status;
    report_built(names, sheet, through, line.checking, bank, warnings);
    return 0;
}

// Warnings come after everything else the build prints, also after a failure
// that they may explain. Everything that can still fail, standard output
// included, fails before the old bank is replaced.
int build(const command_line &line)
{
    std::vector<std::string> warnings;
    sheet_output gob;
    int status = 0;
    const sheet_names names = find_names(line, status);
    if (status != 0)
        return status;
    status = build_bank(line, names, gob, warnings);
    print_lines(warnings);
    if (status != 0 || line.checking)
        return status;
    status = report_stop(line.base);
    if (status != 0)
        return status;
    if (!flush_standard_output())
        return sheet_exit_failure;
    return report(publish_sheet_output(gob), names.gob, "GOB file");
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
    // A stop signal ends the run at the next step, before any file is
    // published; SIGXFSZ is ignored, so that a file-size limit fails the
    // write, which is reported, instead of ending the run.
    catch_stop_signals();
    try {
        if (line.palette_export != nullptr)
            return export_palette(line);
        if (line.previewing)
            return preview(line);
        if (line.unpacking || line.starting)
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
    return finish_standard_output("boingle-sheetpress", run(argc, argv), sheet_exit_failure);
}
