// SPDX-License-Identifier: MIT
// Writes the project's sample sprite bank, and optionally a palette file that
// ends in the sample palette the way a PCX picture does.
// Usage: boingle-sample-bank BANK.gob [PALETTE.pcx]
#include <cstdio>
#include <string>

#include "boingle_version.h"
#include "sample_bank.h"
#include "standard_streams.h"
#include "stream_handle.h"

static bool write_palette_file(const std::string &path)
{
    stream_handle file = open_file(path, "wb");
    if (!file)
        return false;
    // A 1 x 1 picture: the header, one pixel of index 0, the marker and the palette.
    std::vector<uint8_t> bytes(pcx_header_size, 0);
    bytes[pcx_manufacturer_at] = 10;
    bytes[pcx_version_at] = 5;
    bytes[pcx_encoding_at] = 1;
    bytes[pcx_bits_per_pixel_at] = 8;
    bytes[pcx_planes_at] = 1;
    bytes[pcx_bytes_per_line_at] = 2;
    bytes[pcx_palette_type_at] = 1;
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.push_back(pcx_palette_marker);
    const sheet_palette palette = sample_palette();
    bytes.insert(bytes.end(), palette.rgb.begin(), palette.rgb.end());
    return write_all(file.get(), bytes.data(), bytes.size()).status == sheet_status::ok &&
           close_written_file(file).status == sheet_status::ok;
}

static const char usage[] = "Usage: boingle-sample-bank BANK.gob [PALETTE.pcx]\n";

// Answers --help or --version on standard output; false when that fails.
static bool answer_standard_option(standard_option option)
{
    if (option == standard_option::help)
        std::fputs(usage, stdout);
    else
        write_version_line(stdout, "boingle-sample-bank");
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return 1;
    const standard_option option = find_standard_option(argc, argv);
    if (option != standard_option::none)
        return answer_standard_option(option) ? 0 : 1;
    if (argc < 2 || argc > 3) {
        std::fputs(usage, stderr);
        return 1;
    }
    const gob_bank bank = draw_sample_bank();
    stream_handle gob = open_file(argv[1], "wb");
    if (!gob || write_gob(gob.get(), bank).status != sheet_status::ok ||
        close_written_file(gob).status != sheet_status::ok) {
        std::fprintf(stderr, "boingle-sample-bank: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 && !write_palette_file(argv[2])) {
        std::fprintf(stderr, "boingle-sample-bank: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
