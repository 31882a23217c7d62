// SPDX-License-Identifier: MIT
// Runs boingle-extract's own steps over arbitrary datafiles inside a private
// directory: the header and directory checks, then every member in order
// until the first refusal or failure. Each member written must hold its
// entry's bytes, nothing may appear outside the directory, and the datafile
// itself must come through unchanged. The directory is emptied after each
// input so that runs do not fill the disk.
#include "../require.h"
#include "datafile.h"
#include "datafile_reader.h"
#include "file_io.h"
#include "unpack.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char datafile_name[] = "d.dat";

// <temporary>/boingle-extract-fuzz-XXXXXX/work, made the current directory
// for the life of the process and removed at its end.
struct private_directory {
    fs::path root;
    fs::path work;
    private_directory()
    {
        std::string pattern = (fs::temp_directory_path() / "boingle-extract-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        work = root / "work";
        fs::create_directory(work);
        fs::current_path(work);
    }
    ~private_directory()
    {
        std::error_code ignored;
        fs::current_path(root.parent_path(), ignored);
        fs::remove_all(root, ignored);
    }
};

std::vector<uint8_t> file_bytes(const char *name)
{
    std::vector<uint8_t> bytes;
    owned_fd file(open(name, O_RDONLY | O_CLOEXEC));
    struct stat status;
    require(file.fd >= 0 && fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode));
    bytes.resize(static_cast<size_t>(status.st_size));
    require(read_full(file.fd, bytes.data(), bytes.size()).failure == io_failure::none);
    return bytes;
}

void write_datafile(const uint8_t *data, size_t size)
{
    owned_fd file(open(datafile_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    require(file.fd >= 0 && write_full(file.fd, data, size).failure == io_failure::none);
    require(close_file(file) == 0);
}

// What stands at a path outside the private directory, to see that nothing
// touched it.
struct outside_state {
    std::string path;
    bool exists = false;
    struct stat status {};
};

outside_state look_at(const std::string &path)
{
    outside_state state;
    state.path = path;
    state.exists = lstat(path.c_str(), &state.status) == 0;
    return state;
}

bool unchanged(const outside_state &before)
{
    const outside_state after = look_at(before.path);
    if (after.exists != before.exists)
        return false;
    if (!after.exists)
        return true;
    // Other processes may add to a directory such as /tmp; only its identity counts.
    if (S_ISDIR(before.status.st_mode))
        return after.status.st_ino == before.status.st_ino;
    return after.status.st_ino == before.status.st_ino && after.status.st_size == before.status.st_size &&
           after.status.st_mtim.tv_sec == before.status.st_mtim.tv_sec &&
           after.status.st_mtim.tv_nsec == before.status.st_mtim.tv_nsec;
}

// Extracts as the program does; the datafile is open for reading meanwhile.
// Every stored name that would resolve outside the directory is looked at
// before and after.
void extract_all(const uint8_t *data, size_t size, const fs::path &work)
{
    owned_fd datafile(open(datafile_name, O_RDONLY | O_CLOEXEC));
    require(datafile.fd >= 0);
    datafile_directory directory;
    if (read_datafile_header(datafile.fd, directory).problem != directory_problem::none ||
        read_datafile_entries(datafile.fd, directory).problem != directory_problem::none ||
        find_entry_past_end(directory) >= 0)
        return;

    std::vector<outside_state> outside;
    const std::string inside = work.string() + "/";
    for (const datafile_entry &entry : directory.entries) {
        const std::string resolved = (work / stored_name(entry)).lexically_normal().string();
        if (resolved.compare(0, inside.size(), inside) != 0)
            outside.push_back(look_at(resolved));
    }

    for (const datafile_entry &entry : directory.entries) {
        const std::string name = stored_name(entry);
        const unpack_result result = extract_member(datafile.fd, entry, name);
        require((result.problem == unpack_problem::empty_name) == name.empty());
        require((result.problem == unpack_problem::escapes) == (!name.empty() && stored_name_escapes(name)));
        if (result.problem != unpack_problem::none)
            break;
        const std::vector<uint8_t> member = file_bytes(name.c_str());
        require(member.size() == entry.size && uint64_t{entry.offset} + entry.size <= size);
        require(std::equal(member.begin(), member.end(), data + entry.offset));
    }
    for (const outside_state &before : outside)
        require(unchanged(before));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static private_directory directory;
    write_datafile(data, size);
    extract_all(data, size, directory.work);

    const std::vector<uint8_t> after = file_bytes(datafile_name);
    require(after.size() == size && std::equal(after.begin(), after.end(), data));
    for (const fs::directory_entry &item : fs::directory_iterator(directory.root))
        require(item.path().filename() == "work");
    for (const fs::directory_entry &item : fs::directory_iterator(directory.work))
        fs::remove_all(item.path());
    return 0;
}
