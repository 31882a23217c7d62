// SPDX-License-Identifier: MIT
#include "sheet_report.h"

#include <cstdio>
#include <string.h>

#include "palette_file.h"
#include "stop_signal.h"
#include "terminal_escape.h"

namespace {

// A hint for a base name that already ends in one of the extensions added to
// it, or an empty string.
std::string extension_hint(const std::string &base)
{
    for (const char *extension : {".gob", ".pcx", ".txt"}) {
        const std::string ending = extension;
        if (base.size() > ending.size() && base.compare(base.size() - ending.size(), ending.size(), ending) == 0)
            return "the extension is added to the name given: give " +
                   escaped_name(base.substr(0, base.size() - ending.size())) + ", not " + escaped_name(base);
    }
    return {};
}

} // namespace

std::string escaped(const std::string &name)
{
    return escaped_name(name);
}

std::string program_line(const std::string &name, const std::string &reason)
{
    return "boingle-sheetpress: " + escaped_name(name) + ": " + reason;
}

int report_stop(const std::string &base)
{
    const int signal = stop_signal();
    if (signal == 0)
        return 0;
    std::printf("%s\n", program_line(base, "stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) +
                                               "); the old files are as they were")
                            .c_str());
    return stop_status(signal);
}

const char *picture_extension(bool png)
{
    return png ? ".png" : ".pcx";
}

int report(const sheet_result &result, const std::string &name, const char *kind, const std::string &base)
{
    switch (result.status) {
    case sheet_status::ok:
        return 0;
    case sheet_status::cannot_open: {
        std::printf("Couldn't open file %s\n%s\n", escaped_name(name).c_str(), result.reason.c_str());
        const std::string hint = extension_hint(base);
        if (!hint.empty())
            std::printf("%s\n", hint.c_str());
        break;
    }
    case sheet_status::bad_input:
    case sheet_status::too_large:
        std::printf("%s\n", program_line(name, std::string("bad ") + kind + ": " + result.reason).c_str());
        break;
    case sheet_status::parse_error:
        break; // the reader has printed its own message
    case sheet_status::read_failed:
        std::printf("%s\n", program_line(name, "cannot read: " + result.reason).c_str());
        break;
    case sheet_status::write_failed:
        std::printf("%s\n", program_line(name, "cannot write: " + result.reason).c_str());
        break;
    }
    return sheet_exit_failure;
}

void add_warnings(std::vector<std::string> &warnings, const std::string &name, const std::vector<std::string> &found)
{
    for (const std::string &text : found)
        warnings.push_back("Warning: " + escaped_name(name) + ": " + text);
}

void print_lines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
}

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
