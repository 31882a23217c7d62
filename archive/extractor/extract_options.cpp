// SPDX-License-Identifier: MIT
#include "extract_options.h"

#include <cstring>

extract_options read_extract_options(int argc, char **argv)
{
    extract_options options;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const bool option = !options_ended && arg[0] == '-' && arg[1] != '\0';
        if (option && std::strcmp(arg, "--") == 0) {
            options_ended = true;
        } else if (option && std::strcmp(arg, "-t") == 0) {
            options.list_only = true;
        } else if (option && std::strcmp(arg, "-n") == 0) {
            options.names_only = true;
        } else if (option && std::strcmp(arg, "-d") == 0) {
            options.make_directories = true;
        } else if (option && std::strcmp(arg, "--sync") == 0) {
            options.durable = true;
        } else if (option && std::strcmp(arg, "-C") == 0) {
            if (i + 1 == argc) {
                options.problem = options_problem::missing_value;
                options.bad = arg;
                return options;
            }
            options.target = argv[++i];
        } else if (option && options.datafile == nullptr) {
            const bool standard = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0;
            options.problem = standard ? options_problem::not_alone : options_problem::unknown_option;
            options.bad = arg;
            return options;
        } else if (options.datafile == nullptr) {
            options.datafile = arg;
        } else {
            options.members.push_back(arg);
        }
    }
    return options;
}
