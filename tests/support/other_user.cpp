// SPDX-License-Identifier: MIT
#include "other_user.h"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool unprivileged_launcher(std::vector<std::string> &launcher)
{
    launcher.clear();
    if (geteuid() != 0)
        return true;
    if (access("/usr/bin/setpriv", X_OK) != 0)
        return false;
    launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return true;
}

std::string copy_for_every_user(const std::string &path, const temp_dir &copies)
{
    if (chmod(copies.path.c_str(), 0755) != 0)
        throw std::runtime_error("chmod " + copies.path);
    const fs::path copy = fs::path(copies.path) / fs::path(path).filename();
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    return copy.string();
}
