// SPDX-License-Identifier: MIT
// The ".inigo" project text: the arguments, one per line, unquoted.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "replacement_file.h"

// A project text is written to a new file beside the old one, which it
// replaces only once it is complete and on disk. A name that stands for no
// regular file (a device, a pipe) keeps no text to lose and is written as
// it is.
struct project_file {
    std::string name;
    int fd = -1;                  // where the text goes
    bool in_place = false;        // fd is the named file itself, owned here
    replacement_file replacement; // otherwise the new file, which owns fd

    project_file() = default;
    project_file(const project_file &) = delete;
    project_file &operator=(const project_file &) = delete;
    ~project_file();
};

// Whether an argument of the project text names the file the project would
// be saved in, by any path, whether that file exists yet or not: the saved
// project would load itself.
bool project_reads_its_file(const std::string &name, const std::vector<const char *> &project_text);

// The first argument that a project text cannot hold, being one argument
// a line: one with a line feed in it. Null when there is none.
const char *find_unsavable_argument(const std::vector<const char *> &project_text);

// Each returns true on success; on failure, reason is the system's text.
bool open_project_file(project_file &file, const std::string &name, std::string &reason);
// Writes the arguments one a line and gives the file its name; on failure
// any old file by the name is left as it was.
bool write_project_text(project_file &file, const std::vector<const char *> &project_text, std::string &reason);

// Writes the project text into the open file, then prints "Project saved
// as", or why it could not be written. Returns whether it was.
bool save_project_text(project_file &file, const std::vector<const char *> &project_text, std::FILE *messages);
