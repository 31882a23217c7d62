#include "project_file.h"

#include <cerrno>
#include <cstring>

project_file::~project_file()
{
    if (stream != nullptr)
        std::fclose(stream);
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
