// SPDX-License-Identifier: MIT
// read_command_line on any words, the input split at NUL bytes. Whatever it
// is given, it answers, runs a mode with the words it took, or refuses in
// one line that names what it refused; it never reads past argv. Reading the
// same words again gives the same answer.
#include <algorithm>
#include <string>
#include <vector>

#include "../command_words.h"
#include "fuzz_support.h"
#include "sheet_command_line.h"

namespace {

struct reading_result {
    command_line line;
    command_line_reading reading;
    std::string palette_file;
    std::string palette_export;
};

reading_result read_words(const std::vector<std::string> &words)
{
    std::vector<std::string> copies = words;
    std::vector<char *> argv;
    for (std::string &word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    reading_result result;
    result.reading = read_command_line(static_cast<int>(argv.size() - 1), argv.data(), result.line);
    // The pointers point into `copies`, which ends here.
    result.palette_file = result.line.palette_file != nullptr ? result.line.palette_file : "(none)";
    result.palette_export = result.line.palette_export != nullptr ? result.line.palette_export : "(none)";
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<std::string> words = command_words("boingle-sheetpress", data, size);
    const reading_result first = read_words(words);
    const command_line_reading &reading = first.reading;
    require(reading.fault.find('\n') == std::string::npos);
    if (reading.answer == command_line_answer::usage && !reading.fault.empty())
        require(reading.fault.rfind("boingle-sheetpress: ", 0) == 0);
    if (reading.answer != command_line_answer::usage)
        require(reading.fault.empty());
    if (reading.answer == command_line_answer::run) {
        require(!(first.line.unpacking && first.line.starting));
        require(!((first.line.unpacking || first.line.starting) && (first.line.checking || first.line.nearest)));
        require(std::find(words.begin() + 1, words.end(), first.line.base) != words.end() ||
                first.line.palette_export != nullptr);
    }
    const reading_result again = read_words(words);
    require(again.reading.answer == reading.answer && again.reading.fault == reading.fault &&
            again.line.base == first.line.base && again.palette_file == first.palette_file &&
            again.palette_export == first.palette_export);
    return 0;
}
