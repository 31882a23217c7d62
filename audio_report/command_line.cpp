// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <getopt.h>

#include "refused_option.h"
#include "terminal_escape.h"

const char usage_line[] = "Usage: audioreport [--all] [DEVICE]\n";

const char help_text[] = "Usage: audioreport [--all] [DEVICE]\n"
                         "Prints what OpenAL and an audio device report about themselves: the\n"
                         "default device, the device named DEVICE, or with --all every device that\n"
                         "the library lists, each after a line that names it.\n"
                         "  --all      report every device the library lists\n"
                         "  --help     show this text\n"
                         "  --version  show the program's version\n";

// Above every letter, as refused_option() needs.
enum { option_all = 256, option_help, option_version };

report_request read_command_line(int argc, char **argv)
{
    static const option options[] = {
        {"all", no_argument, nullptr, option_all},
        {"help", no_argument, nullptr, option_help},
        {"version", no_argument, nullptr, option_version},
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
        if (c == option_all) {
            request.all_devices = true;
        } else if (c == option_help) {
            help = help || !version;
        } else if (c == option_version) {
            version = version || !help;
        } else if (request.refusal.empty()) {
            request.refusal = escaped_name(refused_option(argv, optind, optopt)) + ": unknown option";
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
