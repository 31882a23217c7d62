// SPDX-License-Identifier: MIT
// Runs boingle-extract's own steps over arbitrary datafiles inside a private
// directory, after planting links, hard links, FIFOs and directories where
// the members go: the header and directory checks, then every member in
// order until the first refusal or failure. Each member written must be a
// regular file of its own holding its entry's bytes, nothing outside the
// directory may change, and the datafile itself must come through unchanged. The directory is emptied after each
// input so that runs do not fill the disk.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../require.h"
#include "datafile.h"
#include "datafile_reader.h"
#include "file_io.h"
#include "unpack.h"

namespace fs = std::filesystem;

namespace {

const char datafile_name[] = "d.dat";

// <temporary>/boingle-extract-fuzz-XXXXXX/work, made the current directory
// for the life of the process and removed at its end, beside "outside",
// which holds a file and a directory that no extraction may change.
struct private_directory {
    fs::path root;
    fs::path work;
    fs::path outside;
    std::string datafile_bytes;
    private_directory()
    {
        std::string pattern = (fs::temp_directory_path() / "boingle-extract-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        work = root / "work";
        fs::create_directory(work);
        outside = root / "outside";
        fs::create_directories(outside / "dir");
        owned_fd target(open((outside / "target").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        require(target.fd >= 0 &&
                write_full(target.fd, reinterpret_cast<const unsigned char *>("outside"), 7).failure ==
                    io_failure::none);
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

// Everything below `dir` by relative path: kind, bytes and modification time,
// to see that nothing there changed.
std::map<std::string, std::string> snapshot(const fs::path &dir)
{
    std::map<std::string, std::string> seen;
    for (const fs::directory_entry &item : fs::recursive_directory_iterator(dir)) {
        struct stat status;
        require(lstat(item.path().c_str(), &status) == 0);
        std::string state = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_nsec);
        if (S_ISREG(status.st_mode)) {
            const std::vector<uint8_t> bytes = file_bytes(item.path().c_str());
            state.append(bytes.begin(), bytes.end());
        }
        seen[fs::relative(item.path(), dir).string()] = state;
    }
    return seen;
}

// Before the extraction, something may already stand where a member goes:
// links to the outside directory (absolute and relative, to a file, to a
// name that does not exist yet, to a directory, in place of the member's
// first directory), a hard link to an outside file, a FIFO or a directory.
// Which one follows from the stored name's bytes, so the fuzzer picks it.
// Planting is best effort: a name the system refuses stays as it was, which
// is a case worth extracting over too. Returns whether something was planted.
bool plant(const std::string &name, const fs::path &outside)
{
    unsigned kind = 0;
    for (unsigned char byte : name)
        kind += byte;
    std::size_t depth = 0;
    for (char c : name)
        depth += c == '/';
    std::string up;
    for (std::size_t i = 0; i <= depth; ++i)
        up += "../";
    const std::string first = name.substr(0, name.find('/'));
    int status = 0;
    switch (kind % 9) {
    case 1:
        status = symlink((outside / "target").c_str(), name.c_str());
        break;
    case 2:
        status = symlink((outside / "created").c_str(), name.c_str());
        break;
    case 3:
        status = link((outside / "target").c_str(), name.c_str());
        break;
    case 4:
        status = mkfifo(name.c_str(), 0644);
        break;
    case 5:
        status = mkdir(name.c_str(), 0755);
        break;
    case 6:
        status = symlink(outside.c_str(), first.c_str());
        break;
    case 7:
        status = symlink((up + "outside/target").c_str(), name.c_str());
        break;
    case 8:
        status = symlink("../outside", first.c_str());
        break;
    default:
        return false;
    }
    return status == 0;
}

// Extracts as the program does, after planting; the datafile is open for
// reading meanwhile. With `make_directories` (-d), the directories that the
// names need are made, and must stay beneath the directory as well.
void extract_all(const private_directory &directory, bool make_directories)
{
    owned_fd datafile(open(datafile_name, O_RDONLY | O_CLOEXEC));
    struct stat status;
    require(datafile.fd >= 0 && fstat(datafile.fd, &status) == 0);
    datafile_directory header;
    if (read_datafile_header(datafile.fd, header).problem != directory_problem::none ||
        check_datafile_directory(header).problem != directory_problem::none)
        return;
    std::vector<datafile_entry> entries;
    directory_walk walk = start_directory_walk(datafile.fd, header);
    datafile_entry entry;
    directory_result read;
    while (next_entry(walk, entry, read)) {
        if (entry_past_end(entry, header.file_length))
            return;
        entries.push_back(entry);
    }
    require(read.problem == directory_problem::none);

    for (const datafile_entry &planted : entries) {
        const std::string name = stored_name(planted);
        if (!name.empty() && !stored_name_escapes(name) && name != datafile_name)
            plant(name, directory.outside);
    }
    const std::map<std::string, std::string> outside_before = snapshot(directory.outside);

    unpack_source source;
    source.fd = datafile.fd;
    source.device = status.st_dev;
    source.inode = status.st_ino;
    source.may_have_holes = file_may_have_holes(status);
    for (const datafile_entry &member : entries) {
        const std::string name = stored_name(member);
        const unpack_result result = extract_member(source, AT_FDCWD, member, name, make_directories);
        require((result.problem == unpack_problem::empty_name) == name.empty());
        require((result.problem == unpack_problem::escapes) == (!name.empty() && stored_name_escapes(name)));
        if (result.problem != unpack_problem::none)
            break;
        // The name itself now holds the member: a new regular file, never a
        // link, FIFO or other file written through.
        owned_fd written(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat member_status;
        require(written.fd >= 0 && fstat(written.fd, &member_status) == 0 && S_ISREG(member_status.st_mode));
        require(member_status.st_nlink == 1 && member_status.st_ino != status.st_ino);
        const std::vector<uint8_t> bytes = file_bytes(name.c_str());
        const uint8_t *data = reinterpret_cast<const uint8_t *>(directory.datafile_bytes.data());
        require(bytes.size() == member.size && std::equal(bytes.begin(), bytes.end(), data + member.offset));
    }
    require(snapshot(directory.outside) == outside_before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static private_directory directory;
    write_datafile(data, size);
    directory.datafile_bytes.assign(reinterpret_cast<const char *>(data), size);
    // Odd lengths extract as -d does, so the fuzzer chooses.
    extract_all(directory, size % 2 == 1);

    const std::vector<uint8_t> after = file_bytes(datafile_name);
    require(after.size() == size && std::equal(after.begin(), after.end(), data));
    for (const fs::directory_entry &item : fs::directory_iterator(directory.root))
        require(item.path().filename() == "work" || item.path().filename() == "outside");
    for (const fs::directory_entry &item : fs::directory_iterator(directory.work))
        fs::remove_all(item.path());
    return 0;
}
