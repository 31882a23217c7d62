// SPDX-License-Identifier: MIT
// A fuzz input as a command line: the program's name, then the input's
// words, split at its NUL bytes, at most 64 in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> command_words(const char *program, const uint8_t *data, size_t size)
{
    std::vector<std::string> words{program};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0 && words.size() < 64)
        words.push_back(word);
    return words;
}
