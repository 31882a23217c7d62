// SPDX-License-Identifier: MIT
#include "extract_options.h"

#include <getopt.h>

#include "refused_option.h"

namespace {

// Above every letter, as refused_option() needs.
enum long_only { tsv_option = 256, sync_option, help_option, version_option };

const struct option long_options[] = {
    {"tsv", no_argument, nullptr, tsv_option},
    {"sync", no_argument, nullptr, sync_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
};

void note_problem(extract_options &options, options_problem problem, const std::string &bad)
{
    if (options.problem != options_problem::none)
        return;
    options.problem = problem;
    options.bad = bad;
}

} // namespace

extract_options read_extract_options(int argc, char **argv)
{
    extract_options options;
    // Its messages are the program's own; 0 starts each read afresh.
    opterr = 0;
    optind = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":tndC:", long_options, nullptr)) != -1) {
        switch (option) {
        case 't':
            options.list_only = true;
            break;
        case 'n':
            options.names_only = true;
            break;
        case 'd':
            options.make_directories = true;
            break;
        case 'C':
            options.target = optarg;
            break;
        case tsv_option:
            options.tsv = true;
            break;
        case sync_option:
            options.durable = true;
            break;
        case help_option:
        case version_option:
            if (options.standard == standard_request::none)
                options.standard = option == help_option ? standard_request::help : standard_request::version;
            break;
        case ':':
            note_problem(options, options_problem::missing_value, refused_option(argv, optind, optopt));
            break;
        default:
            note_problem(options, options_problem::unknown_option, refused_option(argv, optind, optopt));
            break;
        }
    }
    for (int i = optind; i < argc; ++i) {
        if (options.datafile == nullptr)
            options.datafile = argv[i];
        else
            options.members.push_back(argv[i]);
    }
    return options;
}
