// SPDX-License-Identifier: MIT
// Writes the project's sample sprite bank, and optionally a palette file that
// ends in the sample palette the way a PCX picture does.
// Usage: boingle-sample-bank BANK.gob [PALETTE.pcx]   ("-": standard output)
#include <cerrno>
#include <cstdio>
#include <getopt.h>
#include <string>

#include "boingle_version.h"
#include "refused_option.h"
#include "sample_bank.h"
#include "standard_streams.h"
#include "stream_handle.h"
#include "terminal_escape.h"

// "-" names standard output, which the program writes and flushes but does
// not close; any other name a file created or truncated.
struct output_stream {
    stream_handle file;
    FILE *stream = nullptr;
};

static sheet_result open_output(const std::string &path, output_stream &output)
{
    if (path == "-") {
        output.stream = stdout;
        return sheet_ok();
    }
    output.file = open_file(path, "wb");
    if (!output.file)
        return open_failure();
    output.stream = output.file.get();
    return sheet_ok();
}

static sheet_result finish_output(output_stream &output, const sheet_result &written)
{
    if (written.status != sheet_status::ok)
        return written;
    if (output.file)
        return close_written_file(output.file);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return {sheet_status::write_failed, system_reason("write failed")};
    return sheet_ok();
}

static sheet_result write_palette_file(const std::string &path)
{
    output_stream output;
    sheet_result opened = open_output(path, output);
    if (opened.status != sheet_status::ok)
        return opened;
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
    return finish_output(output, write_all(output.stream, bytes.data(), bytes.size()));
}

static sheet_result write_bank_file(const std::string &path)
{
    output_stream output;
    sheet_result opened = open_output(path, output);
    if (opened.status != sheet_status::ok)
        return opened;
    return finish_output(output, write_gob(output.stream, draw_sample_bank()));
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

// The options as getopt_long reads them: --help or --version anywhere on
// the line answers; an unknown option is named in `refused`. The operands
// are left from optind on.
static standard_option read_options(int argc, char **argv, std::string &refused)
{
    // Above every letter, as refused_option() needs.
    enum { option_help = 256, option_version };
    static const option options[] = {
        {"help", no_argument, nullptr, option_help},
        {"version", no_argument, nullptr, option_version},
        {nullptr, 0, nullptr, 0},
    };
    standard_option answer = standard_option::none;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        if (c == option_help && answer == standard_option::none)
            answer = standard_option::help;
        else if (c == option_version && answer == standard_option::none)
            answer = standard_option::version;
        else if (c == '?' && refused.empty())
            refused = refused_option(argv, optind, optopt);
    }
    return answer;
}

// The one form of every failure: the program, the file and why.
static int report_failure(const char *path, const sheet_result &result)
{
    std::fprintf(stderr, "boingle-sample-bank: %s: %s\n", escaped_name(path).c_str(), result.reason.c_str());
    return 1;
}

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return 1;
    read_name_charset();
    std::string refused;
    const standard_option option = read_options(argc, argv, refused);
    if (option != standard_option::none)
        return answer_standard_option(option) ? 0 : 1;
    const int operands = argc - optind;
    if (!refused.empty() || operands < 1 || operands > 2) {
        if (!refused.empty())
            std::fprintf(stderr, "boingle-sample-bank: %s: unknown option\n", escaped_name(refused).c_str());
        else if (operands > 2)
            std::fprintf(stderr, "boingle-sample-bank: %s: extra operand\n", escaped_name(argv[optind + 2]).c_str());
        std::fputs(usage, stderr);
        return 1;
    }
    if (operands == 2 && std::string(argv[optind]) == "-" && std::string(argv[optind + 1]) == "-") {
        std::fputs("boingle-sample-bank: -: the bank and the palette file cannot both go to standard output\n", stderr);
        return 1;
    }
    const char *bank_path = argv[optind];
    const sheet_result bank = write_bank_file(bank_path);
    if (bank.status != sheet_status::ok)
        return report_failure(bank_path, bank);
    if (operands == 2) {
        const char *palette_path = argv[optind + 1];
        const sheet_result palette = write_palette_file(palette_path);
        if (palette.status != sheet_status::ok)
            return report_failure(palette_path, palette);
    }
    return 0;
}
