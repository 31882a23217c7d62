// SPDX-License-Identifier: MIT
// audioreport: opens the default OpenAL device, or the one named, makes a
// context on it current and prints what the library and the device report
// about themselves; with --all, the same for every device the library lists.

#include <cstdio>
#include <string>
#include <vector>

#include "boingle_version.h"
#include "command_line.h"
#include "device_report.h"
#include "exit_status.h"
#include "report_output.h"
#include "standard_streams.h"
#include "terminal_escape.h"

// --help and --version, on standard output, without opening any device.
static int answer(report_action action)
{
    if (action == report_action::help)
        std::fputs(help_text, stdout);
    else
        write_version_line(stdout, "audioreport");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("audioreport: standard output");
        return exit_failure;
    }
    return exit_success;
}

// Each listed device's report after a line that names it, an empty line
// between two; the status is the first failure's. Without a list, the
// default device's report.
static int report_every_device()
{
    const char *list_key = nullptr;
    const std::vector<std::string> names = listed_devices(list_key);
    if (names.empty())
        return report_device(nullptr).status;
    int status = exit_success;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!print_line(i == 0 ? "%s = \"%s\"\n" : "\n%s = \"%s\"\n", list_key, names[i].c_str())) {
            std::perror("audioreport: standard output");
            return exit_failure;
        }
        const report_end end = report_device(names[i].c_str());
        if (end.output_failed)
            return end.status;
        if (status == exit_success)
            status = end.status;
    }
    return status;
}

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return exit_failure;
    read_name_charset();
    const report_request request = read_command_line(argc, argv);
    switch (request.action) {
    case report_action::help:
    case report_action::version:
        return answer(request.action);
    case report_action::refused:
        std::fprintf(stderr, "audioreport: %s\n%s", request.refusal.c_str(), usage_line);
        return exit_usage;
    case report_action::report:
        break;
    }
    if (request.all_devices)
        return report_every_device();
    return report_device(request.named_device ? request.device_name.c_str() : nullptr).status;
}
