// SPDX-License-Identifier: MIT
#include "small_tmpfs.h"

#include <filesystem>
#include <sys/mount.h>

// Creates the directory if needed and mounts a size-limited tmpfs there; the destructor detaches
// it only if mounting succeeded.
small_tmpfs::small_tmpfs(const std::string &where) : path(where)
{
    std::filesystem::create_directories(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
}

small_tmpfs::~small_tmpfs()
{
    if (mounted)
        umount2(path.c_str(), MNT_DETACH);
}
