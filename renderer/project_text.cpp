// SPDX-License-Identifier: MIT
#include "project_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

project_file::~project_file()
{
    if (stream != nullptr)
        std::fclose(stream);
}

// A path with every link in its existing part followed, made absolute first
// so that "p.inigo" and "./p.inigo" come out the same; empty on failure.
static std::filesystem::path resolved_path(const char *name)
{
    std::error_code failed;
    std::filesystem::path path = std::filesystem::absolute(name, failed);
    if (!failed)
        path = std::filesystem::weakly_canonical(path, failed);
    return failed ? std::filesystem::path() : path;
}

// Hard links are caught by the file's identity, a file not made yet by its
// resolved path.
bool project_reads_its_file(const std::string &name, const std::vector<const char *> &project_text)
{
    struct stat project;
    const bool exists = stat(name.c_str(), &project) == 0;
    const std::filesystem::path path = exists ? std::filesystem::path() : resolved_path(name.c_str());
    for (const char *arg : project_text) {
        struct stat argument;
        if (exists) {
            if (stat(arg, &argument) == 0 && argument.st_dev == project.st_dev && argument.st_ino == project.st_ino)
                return true;
        } else if (!path.empty() && *arg != '\0' && resolved_path(arg) == path) {
            return true;
        }
    }
    return false;
}

bool open_project_file(project_file &file, const std::string &name, std::string &reason)
{
    file.name = name;
    file.stream = std::fopen(name.c_str(), "w");
    if (file.stream == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool write_project_argument(project_file &file, const char *arg, std::string &reason)
{
    if (std::fputs(arg, file.stream) == EOF || std::fputc('\n', file.stream) == EOF) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool close_project_file(project_file &file, std::string &reason)
{
    std::FILE *stream = file.stream;
    file.stream = nullptr;
    // A full disk may show only when the buffer is flushed.
    bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    if (!written)
        reason = std::strerror(errno);
    if (std::fclose(stream) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    return written;
}

bool save_project_text(project_file &file, const std::vector<const char *> &project_text, std::FILE *messages)
{
    std::string reason;
    bool written = true;
    for (const char *arg : project_text)
        if (!(written = write_project_argument(file, arg, reason)))
            break;
    // Closed on either path; a failed write is the one reported.
    std::string close_reason;
    if (!close_project_file(file, close_reason) && written) {
        written = false;
        reason = close_reason;
    }
    if (!written) {
        std::fprintf(messages, "Cannot write project file %s: %s\n", file.name.c_str(), reason.c_str());
        return false;
    }
    std::fprintf(messages, "Project saved as %s.\n", file.name.c_str());
    return true;
}
