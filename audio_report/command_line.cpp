// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <getopt.h>

#include "terminal_escape.h"

const char usage_line[] = "Usage: audioreport [--all] [DEVICE]\n";

const char help_text[] = "Usage: audioreport [--all] [DEVICE]\n"
                         "Prints what OpenAL and an audio device report about themselves: the\n"
                         "default device, the device named DEVICE, or with --all every device that\n"
                         "the library lists, each after a line that names it.\n"
                         "  --all      report every device the library lists\n"
                         "  --help     show this text\n"
                         "  --version  show the program's version\n";

report_request read_command_line(int argc, char **argv)
{
    static const option options[] = {
        {"all", no_argument, nullptr, 'a'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    report_request request;
    bool help = false;
    bool version = false;
    // Our own messages, not getopt's; "+" would stop at the first operand,
    // but a device name may come before the options too.
    opterr = 0;
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, argv, ":", options, nullptr);
        if (c == -1)
            break;
        if (c == 'a') {
            request.all_devices = true;
        } else if (c == 'h') {
            help = help || !version;
        } else if (c == 'V') {
            version = version || !help;
        } else if (request.refusal.empty()) {
            // A long option is named as it was written (getopt has moved
            // past it), a short one by its letter.
            const std::string last = argv[optind - 1];
            const std::string given =
                last.compare(0, 2, "--") == 0 ? last : std::string("-") + static_cast<char>(optopt);
            request.refusal = escaped_name(given) + ": unknown option";
        }
    }
    if (help || version) {
        request.action = help ? report_action::help : report_action::version;
        return request;
    }
    if (!request.refusal.empty()) {
        request.action = report_action::refused;
        return request;
    }
    if (optind < argc) {
        request.named_device = true;
        request.device_name = argv[optind++];
    }
    if (optind < argc) {
        request.action = report_action::refused;
        request.refusal = escaped_name(argv[optind]) + ": extra operand";
    } else if (request.all_devices && request.named_device) {
        request.action = report_action::refused;
        request.refusal = escaped_name(request.device_name) + ": a device name and --all exclude each other";
    }
    return request;
}
