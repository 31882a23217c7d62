// SPDX-License-Identifier: MIT
// The ".inigo" project text: the arguments, one per line, unquoted.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct project_file {
    std::string name;
    std::FILE *stream = nullptr;

    project_file() = default;
    project_file(const project_file &) = delete;
    project_file &operator=(const project_file &) = delete;
    ~project_file();
};

// Whether an argument of the project text names the file the project would
// be saved in, by any path, whether that file exists yet or not: the saved
// project would load itself.
bool project_reads_its_file(const std::string &name, const std::vector<const char *> &project_text);

// Each returns true on success; on failure, reason is the system's text.
bool open_project_file(project_file &file, const std::string &name, std::string &reason);
bool write_project_argument(project_file &file, const char *arg, std::string &reason);
bool close_project_file(project_file &file, std::string &reason);

// Writes the project text into the open file and closes it, then prints
// "Project saved as", or why it could not be written. Returns whether it was.
bool save_project_text(project_file &file, const std::vector<const char *> &project_text, std::FILE *messages);
