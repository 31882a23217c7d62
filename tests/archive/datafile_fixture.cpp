// SPDX-License-Identifier: MIT
#include "datafile_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes, reads and measures test files through direct POSIX calls; each helper opens or stats its
// path anew, so no descriptor or state passes between them.
bool make_sparse_file(const std::string &path, std::uint64_t length)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return false;
    bool ok = ftruncate(fd, static_cast<off_t>(length)) == 0;
    return close(fd) == 0 && ok;
}

std::string read_at(const std::string &path, std::uint64_t offset, std::size_t length)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "";
    std::string bytes(length, '\0');
    ssize_t n = pread(fd, bytes.data(), length, static_cast<off_t>(offset));
    close(fd);
    if (n < 0)
        return "";
    // pread returns fewer bytes than asked near the end of the file, so the string shrinks to what
    // was read.
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::uint64_t file_length(const std::string &path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}
