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

// Whether an argument that goes into the project names the file the project
// would be saved in: saving would replace the project with a reference to itself.
bool project_reads_its_file(const std::string &name, int count, char *const *args);

// Each returns true on success; on failure, reason is the system's text.
bool open_project_file(project_file &file, const std::string &name, std::string &reason);
bool write_project_argument(project_file &file, const char *arg, std::string &reason);
bool close_project_file(project_file &file, std::string &reason);
