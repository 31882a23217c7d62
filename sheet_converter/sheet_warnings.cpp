// SPDX-License-Identifier: MIT
#include "sheet_warnings.h"

bool count_warning(bounded_warnings &warnings, const std::string &kind)
{
    warning_kind_count *tally = nullptr;
    for (warning_kind_count &k : warnings.kinds)
        if (k.kind == kind)
            tally = &k;
    if (tally == nullptr) {
        warnings.kinds.push_back({kind});
        tally = &warnings.kinds.back();
    }
    if (++tally->count > warnings_shown_per_kind)
        return false;
    tally->last_shown = warnings.lines.size();
    return true;
}

void add_warning(bounded_warnings &warnings, const std::string &kind, const std::string &text)
{
    if (count_warning(warnings, kind))
        warnings.lines.push_back(text);
}

std::string more_warnings_line(uint64_t more)
{
    return std::to_string(more) + (more == 1 ? " more warning like the line above is not shown"
                                             : " more warnings like the line above are not shown");
}

std::vector<std::string> warning_lines(const bounded_warnings &warnings)
{
    std::vector<std::string> more(warnings.lines.size());
    for (const warning_kind_count &k : warnings.kinds)
        if (k.count > warnings_shown_per_kind)
            more[k.last_shown] =
                std::to_string(k.count - warnings_shown_per_kind) + " more warnings like the line above are not shown";
    std::vector<std::string> lines;
    for (size_t i = 0; i < warnings.lines.size(); ++i) {
        lines.push_back(warnings.lines[i]);
        if (!more[i].empty())
            lines.push_back(more[i]);
    }
    return lines;
}

std::vector<std::string> warnings_of_a_kind(const std::vector<std::string> &found)
{
    bounded_warnings kept;
    for (const std::string &text : found)
        add_warning(kept, "", text);
    return warning_lines(kept);
}
