// The ".inigo" project text: the arguments, one per line, unquoted.
#pragma once

#include <cstdio>
#include <string>

struct project_file {
    std::string name;
    std::FILE *stream = nullptr;

    project_file() = default;
    project_file(const project_file &) = delete;
    project_file &operator=(const project_file &) = delete;
    ~project_file();
};

// Each returns true on success; on failure, reason is the system's text.
bool open_project_file(project_file &file, const std::string &name, std::string &reason);
bool write_project_argument(project_file &file, const char *arg, std::string &reason);
bool close_project_file(project_file &file, std::string &reason);
