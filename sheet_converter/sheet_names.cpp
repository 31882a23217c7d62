// SPDX-License-Identifier: MIT
#include "sheet_names.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "sheet_report.h"

namespace {

struct directory_closer {
    void operator()(DIR *directory) const { closedir(directory); }
};

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_but_case(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

} // namespace

std::string find_name_in_any_case(const std::string &path, std::string &fault)
{
    struct stat status;
    if (lstat(path.c_str(), &status) == 0)
        return path;
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : directory;
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    std::unique_ptr<DIR, directory_closer> entries(opendir(directory.c_str()));
    if (!entries)
        return path;
    std::vector<std::string> matches;
    while (const dirent *entry = readdir(entries.get()))
        if (same_but_case(entry->d_name, leaf))
            matches.push_back(entry->d_name);
    if (matches.size() == 1)
        return prefix + matches[0];
    if (matches.size() > 1) {
        std::sort(matches.begin(), matches.end());
        std::string names;
        for (size_t i = 0; i < matches.size(); ++i)
            names += (i == 0 ? "" : i + 1 == matches.size() ? " and " : ", ") + escaped(prefix + matches[i]);
        fault = program_line(path, "is not there, and " + names +
                                       " differ from it only in case; rename the one meant to " + escaped(path));
    }
    return path;
}

sheet_names find_sheet_names(const std::string &base, bool png, std::string &fault)
{
    sheet_names names;
    names.gob = find_name_in_any_case(base + ".gob", fault);
    if (fault.empty())
        names.picture = find_name_in_any_case(base + picture_extension(png), fault);
    if (fault.empty())
        names.description = find_name_in_any_case(base + ".txt", fault);
    return names;
}
