// SPDX-License-Identifier: MIT
// Reads arbitrary command lines (the input's NUL-separated words after the
// program's name) as boingle-extract does, and checks what was read against
// the words themselves: the datafile, the members and the directory are
// words of the line, the datafile and the members in the order given; every
// other word is an option or an option's value; a refused word is named.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../command_words.h"
#include "../require.h"
#include "extract_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words = command_words("boingle-extract", data, size);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // getopt may reorder argv; the words themselves stay where they are.
    const extract_options options = read_extract_options(argc, argv.data());
    auto index_of = [&](const char *arg) {
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i].data() == arg)
                return static_cast<int>(i);
        __builtin_trap();
    };
    if (options.problem != options_problem::none) {
        require(options.bad.size() >= 2 && options.bad[0] == '-');
        if (options.problem == options_problem::missing_value)
            require(options.bad == "-C");
        return 0;
    }
    std::vector<bool> claimed(words.size(), false);
    int last = 0;
    require(options.datafile != nullptr || options.members.empty());
    std::vector<const char *> operands;
    if (options.datafile != nullptr)
        operands.push_back(options.datafile);
    operands.insert(operands.end(), options.members.begin(), options.members.end());
    for (const char *operand : operands) {
        const int at = index_of(operand);
        require(at > last);
        claimed[static_cast<size_t>(at)] = true;
        last = at;
    }
    // The directory is a word of its own after -C, or the rest of the word
    // after its C ("-Cdir", "-tCdir").
    if (options.target != nullptr) {
        bool found = false;
        for (size_t i = 1; i < words.size() && !found; ++i) {
            const char *begin = words[i].data();
            if (options.target == begin) {
                claimed[i] = true;
                found = true;
            } else if (options.target > begin + 1 && options.target <= begin + words[i].size() && begin[0] == '-') {
                found = options.target[-1] == 'C';
            }
        }
        require(found);
    }
    // What is left begins with "-" and is more than "-" (options, and
    // "--"), or is the directory of a -C before it.
    for (size_t i = 1; i < words.size(); ++i)
        require(claimed[i] || (words[i].size() >= 2 && words[i][0] == '-') ||
                (i > 1 && words[i - 1].size() >= 2 && words[i - 1][0] == '-' && words[i - 1].back() == 'C'));
    return 0;
}
