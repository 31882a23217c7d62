// SPDX-License-Identifier: MIT
#include "sheet_command_line.h"

#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <vector>

#include "refused_option.h"
#include "sheet_report.h"

namespace {

// Above every letter, as refused_option() needs.
enum long_only_option {
    png_option = 256,
    check_option,
    nearest_option,
    new_option,
    preview_option,
    export_palette_option,
    help_option,
    version_option
};

const option long_options[] = {
    {"unpack", no_argument, nullptr, 'u'},
    {"png", no_argument, nullptr, png_option},
    {"check", no_argument, nullptr, check_option},
    {"nearest", no_argument, nullptr, nearest_option},
    {"new", no_argument, nullptr, new_option},
    {"preview", no_argument, nullptr, preview_option},
    {"export-palette", required_argument, nullptr, export_palette_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
};

// The line that refuses the option getopt_long has just turned down: a
// short one by its letter (getopt_long stores a byte of 0x80 and above as a
// negative char), a long one as typed up to any "=" with why: unknown,
// short for several, or given a value it does not take.
std::string option_fault(char **argv)
{
    const std::string written = refused_option(argv, optind, optopt);
    if (optopt != 0 && optopt < 256)
        return program_line(written, optopt == 'p' ? "needs a palette file after it" : "unknown option");
    const size_t equals = written.find('=');
    const std::string typed = written.substr(0, equals);
    const std::string stem = typed.size() > 2 ? typed.substr(2) : std::string();
    size_t matches = 0;
    for (const option *o = long_options; o->name != nullptr; ++o)
        if (std::strncmp(o->name, stem.c_str(), stem.size()) == 0)
            ++matches;
    if (matches > 1)
        return program_line(typed, "is short for more than one option");
    return program_line(typed, matches == 1 && equals != std::string::npos ? "takes no value" : "unknown option");
}

// "-" names standard input or output, which none of the converter's files
// can be: they are read by name, and written beside their old selves.
std::string standard_stream_fault(const char *name, const char *what)
{
    if (std::strcmp(name, "-") != 0)
        return {};
    return program_line(name, std::string("is not read as standard input here: ") + what);
}

// The operands in order: BASE, and for an unpack PALETTE. Empty, or the line
// that refuses them.
std::string read_operands(int first, int argc, char **argv, command_line &line, bool &base_given)
{
    const int count = argc - first;
    base_given = count > 0;
    if (count == 0)
        return {};
    const int most = line.unpacking || line.starting ? 2 : 1;
    std::string fault = standard_stream_fault(argv[first], "BASE names the files BASE.gob, BASE.pcx and BASE.txt");
    if (fault.empty() && count > most)
        return program_line(argv[first + most],
                            line.unpacking || line.starting
                                ? "extra argument; an unpack takes BASE and at most one PALETTE"
                                : "extra argument; a build takes one BASE (-p PALETTE names its palette)");
    if (!fault.empty())
        return fault;
    line.base = argv[first];
    if (count == 2) {
        line.palette_file = argv[first + 1];
        fault = standard_stream_fault(line.palette_file, "give the palette file's name");
    }
    return fault;
}

} // namespace

command_line_reading read_command_line(int argc, char **argv, command_line &line)
{
    // The mode spelled out as one word, which getopt_long would read
    // as the letters u, n, p, ...
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-unpack") == 0)
            argv[i] = const_cast<char *>("-u");
    command_line_reading reading;
    std::string fault;
    int palette_options = 0;
    optind = 0; // a fresh scan, also when called again
    opterr = 0;
    int found = 0;
    while ((found = getopt_long(argc, argv, "up:", long_options, nullptr)) != -1) {
        // --help and --version answer wherever they stand, whatever else
        // the line holds; the first of them is the one answered.
        if (found == help_option || found == version_option) {
            if (reading.answer == command_line_answer::run)
                reading.answer = found == help_option ? command_line_answer::help : command_line_answer::version;
            continue;
        }
        if (!fault.empty())
            continue;
        switch (found) {
        case 'u':
            line.unpacking = true;
            break;
        case 'p':
            if (++palette_options > 1)
                fault = program_line("-p", "given twice; a build maps through one palette");
            else
                fault = standard_stream_fault(optarg, "give the palette file's name");
            line.palette_file = optarg;
            break;
        case png_option:
            line.png = true;
            break;
        case check_option:
            line.checking = true;
            break;
        case nearest_option:
            line.nearest = true;
            break;
        case new_option:
            line.starting = true;
            break;
        case preview_option:
            line.previewing = true;
            break;
        case export_palette_option:
            line.palette_export = optarg;
            fault = standard_stream_fault(optarg, "give the palette file's name");
            break;
        default:
            fault = option_fault(argv);
            break;
        }
    }
    if (reading.answer != command_line_answer::run)
        return reading;
    if (fault.empty() && line.starting && line.unpacking)
        fault = program_line("--new", "starts a sheet from nothing; -u unpacks one from a bank");
    const bool unpacks = line.unpacking || line.starting;
    const char *mode = line.unpacking ? "-u" : "--new";
    if (fault.empty() && line.previewing &&
        (unpacks || line.checking || line.nearest || line.palette_file != nullptr || line.palette_export != nullptr))
        fault = program_line("--preview", "draws a sheet alone, without another mode or a palette");
    if (fault.empty() && line.palette_export != nullptr && (unpacks || line.checking || line.nearest))
        fault = program_line("--export-palette", "writes a palette alone, without another mode");
    if (fault.empty() && line.starting && line.palette_file != nullptr)
        fault = program_line("-p", "is for a build; --new takes its palette after BASE");
    if (fault.empty() && line.unpacking && line.palette_file != nullptr)
        fault = program_line("-p", "is for a build; an unpack takes its palette after BASE");
    if (fault.empty() && unpacks && line.checking)
        fault = program_line("--check", std::string("checks a build; ") + mode + " has nothing to check");
    if (fault.empty() && unpacks && line.nearest)
        fault = program_line("--nearest", std::string("is for a build; ") + mode + " maps no colours");
    bool base_given = false;
    if (fault.empty() && line.palette_export != nullptr && line.palette_file != nullptr) {
        // -p's palette is written; it takes no base name.
        if (optind < argc)
            fault = program_line(argv[optind], "extra argument; --export-palette with -p takes no BASE");
        base_given = true;
    } else if (fault.empty()) {
        fault = read_operands(optind, argc, argv, line, base_given);
    }
    if (!fault.empty() || !base_given) {
        reading.answer = command_line_answer::usage;
        reading.fault = fault;
    }
    return reading;
}

void print_usage()
{
    std::printf("Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n");
}

void print_help()
{
    std::printf("Usage: boingle-sheetpress [--png] -u BASE [PALETTE]\n"
                "  or:  boingle-sheetpress [--png] [--check] [--nearest] [-p PALETTE] BASE\n"
                "  or:  boingle-sheetpress [--png] --new BASE [PALETTE]\n"
                "  or:  boingle-sheetpress --export-palette FILE (BASE | -p PALETTE)\n"
                "  or:  boingle-sheetpress [--png] --preview BASE\n"
                "Unpacks the GOB sprite bank BASE.gob to an editable sprite sheet, the\n"
                "picture BASE.pcx and the description BASE.txt; without -u, builds BASE.gob\n"
                "back from them.\n"
                "\n"
                "  -u, --unpack   lays the bank out on a 400 x 256 sheet, or on a larger one\n"
                "                 (at most 16384 x 16384) when it does not fit there, drawn\n"
                "                 in the colours of PALETTE or in a grey ramp; the palette\n"
                "                 is recorded in BASE.txt\n"
                "  -p PALETTE     builds each pixel's index from its colour in PALETTE, for\n"
                "                 a sheet that an editor saved with its palette reordered\n"
                "                 or in colours; without -p, a build does so through the\n"
                "                 palette recorded in BASE.txt wherever the picture's\n"
                "                 colours are not those of its indices there, and refuses\n"
                "                 colours it cannot map back\n"
                "      --png      the sheet picture is BASE.png, an 8-bit indexed PNG; a\n"
                "                 build reads indexed PNGs of 1, 2, 4 or 8 bits, and\n"
                "                 through a palette greyscale, RGB and RGBA ones too\n"
                "      --check    builds in memory and prints what the build would print,\n"
                "                 but writes nothing\n"
                "      --nearest  a build through a palette maps each colour that the\n"
                "                 palette lacks (an anti-aliased brush, a JPEG round trip)\n"
                "                 to its nearest entry, never to 0 but for 0's own colour,\n"
                "                 and says how far\n"
                "      --new      starts a bank from nothing: an empty 400 x 256 sheet of\n"
                "                 index 0 in the colours of PALETTE, and a description of\n"
                "                 no images with the palette recorded; refused where either\n"
                "                 file is there\n"
                "      --preview  writes BASE-preview.png: the sheet enlarged, each record's\n"
                "                 rectangle outlined, its image number and hotspot marked\n"
                "      --export-palette FILE\n"
                "                 writes the palette recorded in BASE.txt, or -p's, for an\n"
                "                 editor to load: .gpl (GIMP), .pal (JASC-PAL), .act or\n"
                "                 .png (a swatch)\n"
                "      --help     prints this help and does nothing else\n"
                "      --version  prints the version and does nothing else\n"
                "\n"
                "PALETTE: a PCX picture that ends in a 256-colour palette, a PNG (without a\n"
                "PLTE, a swatch of 256 equal cells, else its colours in pixel order), a\n"
                "JASC-PAL or GIMP palette, or 768 bytes of red, green, blue (772 with a\n"
                "count); one that cannot be read is refused. Descriptions may hold comment\n"
                "lines that begin with #. Options may stand anywhere before \"--\"; every\n"
                "file is replaced only once it is complete. A build's warnings follow its\n"
                "lines, at most 20 of a kind.\n");
}
