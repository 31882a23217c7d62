// SPDX-License-Identifier: MIT
#include "small_tmpfs.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Creates the directory if needed and mounts a size-limited tmpfs there; the destructor detaches
// it only if mounting succeeded.
small_tmpfs::small_tmpfs(const std::string &where) : path(where)
{
    std::filesystem::create_directories(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
}

bool fill_file_system(const std::string &name, uint64_t leave)
{
    const std::string directory = std::filesystem::path(name).parent_path().string();
    struct statvfs space;
    if (statvfs(directory.c_str(), &space) != 0)
        return false;
    const uint64_t page = 4096;
    const uint64_t free_bytes = uint64_t{space.f_bavail} * space.f_frsize;
    uint64_t left = free_bytes > leave ? (free_bytes - leave) / page * page : 0;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(page, 'x');
    bool written = true;
    for (; left > 0 && written; left -= page)
        written = write(fd, block.data(), block.size()) == static_cast<ssize_t>(page);
    return close(fd) == 0 && written;
}

small_tmpfs::~small_tmpfs()
{
    if (mounted)
        umount2(path.c_str(), MNT_DETACH);
}
