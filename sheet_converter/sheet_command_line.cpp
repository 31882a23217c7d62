// SPDX-License-Identifier: MIT
#include "sheet_command_line.h"

#include <cstdio>
#include <vector>

namespace {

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

} // namespace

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

void print_usage()
{
    std::printf("Usage: sheetpress [-u] <file> [palette.pcx]\n\t-u to unpack the gob\n");
}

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
