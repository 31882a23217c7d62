// SPDX-License-Identifier: MIT
// Reads arbitrary command lines (the input's NUL-separated words after the
// program's name) as boingle-extract does, and checks what was read against
// the words themselves: every datafile, member and directory is one of the
// words, in order; a word that reads as an option is one only while no "--"
// stands before it; a refused word is named.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../command_words.h"
#include "../require.h"
#include "extract_options.h"

namespace {

bool is_option_word(const std::string &word)
{
    return word == "-t" || word == "-n" || word == "-d" || word == "-C" || word == "--";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words = command_words("boingle-extract", data, size);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    const extract_options options = read_extract_options(argc, argv.data());
    auto index_of = [&](const char *arg) {
        for (int i = 1; i < argc; ++i)
            if (argv[static_cast<size_t>(i)] == arg)
                return i;
        __builtin_trap();
    };
    // The first "--" that ends the options: one that is no -C directory.
    int ended = argc;
    for (int i = 1; i < argc && ended == argc; ++i) {
        if (words[static_cast<size_t>(i)] == "--")
            ended = i;
        else if (words[static_cast<size_t>(i)] == "-C")
            ++i;
    }

    if (options.problem != options_problem::none) {
        const int bad = index_of(options.bad);
        require(bad < ended && options.bad[0] == '-' && options.bad[1] != '\0');
        if (options.problem == options_problem::missing_value)
            require(bad == argc - 1 && std::strcmp(options.bad, "-C") == 0);
        else
            require(options.datafile == nullptr && !is_option_word(options.bad));
        return 0;
    }
    std::vector<bool> claimed(static_cast<size_t>(argc), false);
    int last = 0;
    if (options.datafile != nullptr) {
        last = index_of(options.datafile);
        claimed[static_cast<size_t>(last)] = true;
        const bool dashed = options.datafile[0] == '-' && options.datafile[1] != '\0';
        require(!dashed || last > ended);
    }
    require(options.datafile != nullptr || options.members.empty());
    for (const char *member : options.members) {
        const int at = index_of(member);
        require(at > last);
        require(!is_option_word(member) || at > ended);
        claimed[static_cast<size_t>(at)] = true;
        last = at;
    }
    // Every other word is an option or the directory of the -C before it;
    // the last such directory is the target, and each flag was set by its
    // own word.
    const char *target = nullptr;
    bool flags[3] = {false, false, false};
    for (int i = 1; i < argc; ++i) {
        const std::string &w = words[static_cast<size_t>(i)];
        if (claimed[static_cast<size_t>(i)])
            continue;
        require(is_option_word(w) && i <= ended);
        if (w == "-C" && i < ended) {
            require(i + 1 < argc && !claimed[static_cast<size_t>(i + 1)]);
            target = argv[static_cast<size_t>(++i)];
        }
        flags[0] = flags[0] || w == "-t";
        flags[1] = flags[1] || w == "-n";
        flags[2] = flags[2] || w == "-d";
    }
    require(options.target == target);
    require(flags[0] == options.list_only && flags[1] == options.names_only && flags[2] == options.make_directories);
    return 0;
}
