// SPDX-License-Identifier: MIT
// boingle-sheetpress: unpacks a GOB sprite bank to an editable sprite sheet
// (base.pcx and base.txt), or builds base.gob back from such a sheet.
//
// Every message goes to standard output. Exit status: 0 success, 1 usage,
// 255 any other failure; nothing already written is removed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "gob_bank.h"
#include "sheet_description.h"
#include "sheet_layout.h"
#include "sheet_picture.h"
#include "stream_handle.h"

namespace {

constexpr int exit_usage = 1;
constexpr int exit_failure = 255;

// The content's kind for a bad_input message: "Bad <kind> <file>: <reason>".
// Returns the exit status: 0 when the operation succeeded.
int report(const sheet_result &result, const std::string &name, const char *kind)
{
    switch (result.status) {
    case sheet_status::ok:
        return 0;
    case sheet_status::cannot_open:
        std::printf("Couldn't open file %s\n", name.c_str());
        break;
    case sheet_status::bad_input:
    case sheet_status::too_large:
        std::printf("Bad %s %s: %s\n", kind, name.c_str(), result.reason.c_str());
        break;
    case sheet_status::parse_error:
        break;   // the reader has printed its own message
    case sheet_status::read_failed:
        std::printf("Couldn't read file %s: %s\n", name.c_str(), result.reason.c_str());
        break;
    case sheet_status::write_failed:
        std::printf("Couldn't write file %s: %s\n", name.c_str(), result.reason.c_str());
        break;
    }
    return exit_failure;
}

// The stream's length, found by seeking to its end and back to the start.
sheet_result measure_length(FILE *stream, uint64_t &length)
{
    // A directory opens and seeks, but to a meaningless end.
    struct stat status;
    if (fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode))
        return sheet_failure(sheet_status::read_failed, std::strerror(EISDIR));
    errno = 0;
    off_t end = -1;
    if (fseeko(stream, 0, SEEK_END) != 0 || (end = ftello(stream)) < 0 || fseeko(stream, 0, SEEK_SET) != 0)
        return sheet_failure(sheet_status::read_failed, system_reason("cannot measure its length"));
    length = static_cast<uint64_t>(end);
    return sheet_ok();
}

int unpack(const std::string &base, const char *palette_file)
{
    std::optional<sheet_palette> palette;
    if (palette_file != nullptr)
        palette = load_sheet_palette(palette_file);

    std::string name = base + ".gob";
    gob_bank bank;
    sheet_result read;
    {
        stream_handle gob = open_file(name, "rb");
        if (!gob)
            return report(sheet_failure(sheet_status::cannot_open), name, "GOB file");
        uint64_t length = 0;
        read = measure_length(gob.get(), length);
        // Images that all fit on the sheet hold no more pixels than it has,
        // so a larger bank is sized but its pixels are never copied.
        if (read.status == sheet_status::ok)
            read = read_gob(gob.get(), bank, length, sheet_canvas_size);
        if (read.status != sheet_status::ok && read.status != sheet_status::too_large)
            return report(read, name, "GOB file");
    }

    // A sheet that leaves images off would build a smaller bank later.
    const sheet_layout layout = lay_out_sheet(bank);
    const int32_t left_off = bank.num_images - static_cast<int32_t>(layout.placements.size());
    if (left_off > 0) {
        std::printf("Couldn't lay out %s: %d of %d images do not fit on the 400 x 256 sheet\n", name.c_str(),
                    static_cast<int>(left_off), static_cast<int>(bank.num_images));
        return exit_failure;
    }
    if (read.status != sheet_status::ok)
        return report(read, name, "GOB file");

    sheet_canvas canvas;
    draw_sheet_images(bank, layout.placements, canvas);

    name = base + ".pcx";
    int status = report(write_sheet_picture(name, canvas, palette ? &*palette : nullptr), name, "sheet picture");
    if (status != 0)
        return status;
    name = base + ".txt";
    return report(write_sheet_description(name, bank, layout.placements), name, "sheet description");
}

int build(const std::string &base)
{
    sheet_canvas canvas;
    std::string name = base + ".pcx";
    int status = report(read_sheet_picture(name, canvas), name, "sheet picture");
    if (status != 0)
        return status;

    gob_bank bank;
    name = base + ".txt";
    status = report(read_sheet_description(name, canvas, bank), name, "sheet description");
    if (status != 0)
        return status;

    name = base + ".gob";
    stream_handle gob = open_file(name, "wb");
    if (!gob)
        return report(sheet_failure(sheet_status::cannot_open), name, "GOB file");
    sheet_result result = write_gob(gob.get(), bank);
    if (result.status == sheet_status::bad_input)
        result.status = sheet_status::write_failed;
    if (result.status == sheet_status::ok)
        result = close_written_file(gob);
    status = report(result, name, "GOB file");
    if (status != 0)
        return status;
    std::printf("%s build\n", name.c_str());
    return 0;
}

int usage()
{
    std::printf("Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n");
    return exit_usage;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const std::string first = argv[1];
    // Only the first two characters select the mode: -ux and -unpack unpack too.
    const bool unpacking = first.size() >= 2 && first[0] == '-' && first[1] == 'u';
    if ((first[0] == '-' && !unpacking) || (unpacking && argc < 3))
        return usage();
    try {
        if (unpacking)
            return unpack(argv[2], argc > 3 ? argv[3] : nullptr);
        return build(first);
    } catch (const std::bad_alloc &) {
        std::printf("Not enough memory!\n");
        return exit_failure;
    }
}
