// SPDX-License-Identifier: MIT
// A build's warnings, at most a few of each kind: a description of millions
// of lines would otherwise hold, and print, one line for each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t warnings_shown_per_kind = 20;

struct warning_kind_count {
    std::string kind;
    uint64_t count = 0;
    size_t last_shown = 0; // where in the lines the last one of this kind stands
};

struct bounded_warnings {
    std::vector<std::string> lines; // in the order found
    std::vector<warning_kind_count> kinds;
};

// Counts a warning of `kind`. True when fewer than warnings_shown_per_kind of
// that kind came before: the caller then appends its text to `lines`. So a
// warning that is not shown is never written out.
bool count_warning(bounded_warnings &warnings, const std::string &kind);

// Counts `text` under `kind`, and keeps it when count_warning says so.
void add_warning(bounded_warnings &warnings, const std::string &kind, const std::string &text);

// The line that stands after the last warning shown of a kind of which
// `more` were not shown.
std::string more_warnings_line(uint64_t more);

// The first warnings_shown_per_kind of warnings that are all of one kind,
// then, if there were more, how many.
std::vector<std::string> warnings_of_a_kind(const std::vector<std::string> &found);

// The lines kept, with the last one of each kind that had more followed by
// "N more warnings like the line above are not shown".
std::vector<std::string> warning_lines(const bounded_warnings &warnings);
