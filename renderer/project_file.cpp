/*
 * Saves arguments as a text file, one per line, through a stdio stream that the project_file value
 * owns. The check for an argument that is the target file belongs before opening, because opening
 * with "w" empties an existing file. After that come one write per argument and the close, which
 * reports errors still held back by buffering.
 */
#include "project_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

project_file::~project_file()
{
    // Null after close_project_file, so this closes only a stream that was left open.
    if (stream != nullptr)
        std::fclose(stream);
}

bool project_reads_its_file(const std::string &name, int count, char *const *args)
{
    struct stat project;
    if (stat(name.c_str(), &project) != 0)
        return false;
    for (int i = 0; i < count; i++) {
        // The operand of "-serialise" is stepped over, so it can never count as a match.
        if (std::strcmp(args[i], "-serialise") == 0) {
            i++;
            continue;
        }
        struct stat argument;
        // Device and inode together identify a file, so a link or another spelling of the path
        // matches too.
        if (stat(args[i], &argument) == 0 && argument.st_dev == project.st_dev && argument.st_ino == project.st_ino)
            return true;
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
    // Cleared before fclose, or the destructor would close the stream a second time.
    file.stream = nullptr;
    // A full disk may show only when the buffer is flushed.
    bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    if (!written)
        reason = std::strerror(errno);
    // The stream is closed even after a failed flush, and the first failure's reason is kept.
    if (std::fclose(stream) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    return written;
}
