// SPDX-License-Identifier: MIT
#include "project_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "terminal_escape.h"

project_file::~project_file()
{
    if (in_place && fd >= 0)
        ::close(fd);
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

const char *find_unsavable_argument(const std::vector<const char *> &project_text)
{
    for (const char *arg : project_text)
        if (std::strchr(arg, '\n') != nullptr)
            return arg;
    return nullptr;
}

bool open_project_file(project_file &file, const std::string &name, std::string &reason)
{
    file.name = name;
    struct stat old;
    const bool exists = stat(name.c_str(), &old) == 0;
    int error = 0;
    if (exists && !S_ISREG(old.st_mode)) {
        file.in_place = true;
        // Opened so, a FIFO that nothing reads refuses at once instead of
        // waiting for a reader.
        file.fd = open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
        error = file.fd < 0 ? errno : 0;
        if (error == ENXIO && S_ISFIFO(old.st_mode)) {
            reason = "it is a FIFO that nothing reads";
            return false;
        }
        if (error == 0 && fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0)
            error = errno;
    } else {
        // A new file gets the permissions that opening it for writing would give.
        error = create_replacement(name, exists ? &old : nullptr, 0666, file.replacement);
        file.fd = file.replacement.file.fd;
    }
    if (error != 0)
        reason = std::strerror(error);
    return error == 0;
}

// 0, or the errno of the failure.
static int write_text(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error has run out of room.
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// 0, or the errno of the first failure; the file is closed either way.
static int finish_project_file(project_file &file)
{
    const int fd = file.fd;
    file.fd = -1;
    if (file.in_place)
        return ::close(fd) == 0 ? 0 : errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    if (error == 0)
        error = publish_replacement(file.replacement);
    const int closed = close_temp_file(file.replacement.file);
    return error != 0 ? error : closed;
}

bool write_project_text(project_file &file, const std::vector<const char *> &project_text, std::string &reason)
{
    std::string text;
    for (const char *arg : project_text) {
        text += arg;
        text += '\n';
    }
    // After a failed write the new file is thrown away with the value.
    int error = write_text(file.fd, text);
    if (error == 0)
        error = finish_project_file(file);
    if (error != 0)
        reason = std::strerror(error);
    return error == 0;
}

bool save_project_text(project_file &file, const std::vector<const char *> &project_text, std::FILE *messages)
{
    std::string reason;
    if (!write_project_text(file, project_text, reason)) {
        std::fprintf(messages, "Cannot write project file %s: %s\n", escaped_name(file.name).c_str(), reason.c_str());
        return false;
    }
    std::fprintf(messages, "Project saved as %s.\n", escaped_name(file.name).c_str());
    return true;
}
