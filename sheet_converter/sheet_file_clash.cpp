// SPDX-License-Identifier: MIT
#include "sheet_file_clash.h"

#include <sys/stat.h>

#include "sheet_report.h"

namespace {

bool same_file(const std::string &a, const std::string &b)
{
    struct stat first;
    struct stat second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

std::string find_file_clash(const std::vector<std::string> &outputs, const std::vector<std::string> &inputs)
{
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const std::string &input : inputs)
            if (same_file(outputs[i], input))
                return program_line(outputs[i], "is the same file as " + escaped(input) +
                                                    ", which this run reads; nothing was written");
        for (size_t j = 0; j < i; ++j)
            if (same_file(outputs[i], outputs[j]))
                return program_line(outputs[i], "is the same file as " + escaped(outputs[j]) +
                                                    ", which this run writes too; nothing was written");
    }
    return {};
}
