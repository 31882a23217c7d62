// SPDX-License-Identifier: MIT
#include "sheet_unpack.h"

#include <cstdio>

#include "sheet_description.h"
#include "sheet_png.h"
#include "sheet_report.h"
#include "stream_handle.h"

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
        std::printf("%s\n%s\n", program_line(name, "cannot lay out: " + too_large).c_str(),
                    explain_sheet_layout(layout).c_str());
        return sheet_exit_failure;
    }
    if (read.status == sheet_status::too_large) {
        bank = gob_bank();
        read = std::fseek(gob.get(), 0, SEEK_SET) == 0
                   ? read_gob(gob.get(), bank, length, static_cast<uint64_t>(layout.width * layout.height))
                   : sheet_failure(sheet_status::read_failed, system_reason("cannot seek"));
    }
    return report(read, name, "GOB file");
}

int write_sheet_picture_file(const std::string &name, const std::string &base, bool png, const sheet_canvas &canvas,
                             const std::optional<sheet_palette> &palette, sheet_output &picture)
{
    const sheet_palette *colours = palette ? &*palette : nullptr;
    return write_complete_file(name, "sheet picture", base, picture, [&](FILE *stream) {
        return png ? write_png_sheet(stream, canvas, colours) : write_sheet_picture(stream, canvas, colours);
    });
}

int write_sheet_description_file(const std::string &name, const std::string &base, const gob_bank &bank,
                                 const sheet_layout &layout, const std::optional<sheet_palette> &palette,
                                 sheet_output &description)
{
    // The palette the sheet is drawn in goes into the description, where
    // editors leave it, so that a build can map a rebuilt palette back.
    const sheet_palette colours = palette ? *palette : default_sheet_palette();
    return write_complete_file(name, "sheet description", base, description, [&](FILE *stream) {
        return write_sheet_description(stream, bank, layout.placements, &colours);
    });
}
