// SPDX-License-Identifier: MIT
// Both programs under faults: a file system that fills up, and SIGINT or
// SIGTERM in the middle of a large copy. Whatever happens, an old datafile or
// member file keeps its bytes and no temporary file is left behind.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

using file_map = std::map<std::string, std::string>;

// A 1 MiB tmpfs mounted at `path` for the life of the value, where the
// process may mount one (root); `mounted` tells.
struct small_tmpfs {
    std::string path;
    bool mounted = false;
    explicit small_tmpfs(const std::string &where) : path(where)
    {
        fs::create_directories(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
    }
    ~small_tmpfs()
    {
        if (mounted)
            umount2(path.c_str(), MNT_DETACH);
    }
};

file_map files_below(const std::string &dir)
{
    file_map found;
    for (const auto &item : fs::recursive_directory_iterator(dir))
        found[fs::relative(item.path(), dir).string()] =
            fs::is_regular_file(fs::symlink_status(item.path())) ? read_file(item.path()) : "(other)";
    return found;
}

} // namespace

TEST(archive_faults, a_full_file_system_keeps_the_old_datafile_and_the_old_member)
{
    temp_dir dir;
    small_tmpfs full(dir.path + "/full");
    if (!full.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const std::string big = pattern_bytes(2 << 20, 1);
    write_file(dir.path + "/big", big);
    write_file(dir.path + "/full/out.dat", "old datafile");
    write_file(dir.path + "/full/big", "old member");

    program_run pack;
    pack.program = ARCHIVE;
    pack.dir = dir.path;
    pack.args = {"-o", "full/out.dat", "big"};
    pack.collect_files = false;
    program_result packed = run_program(pack);
    EXPECT_EQ(packed.status, 1);
    EXPECT_EQ(packed.out, "1 files to pack\nOpened full/out.dat\nadding big ");
    EXPECT_EQ(packed.err, "writing packfile full/out.dat: No space left on device\n");
    EXPECT_EQ(files_below(full.path), (file_map{{"big", "old member"}, {"out.dat", "old datafile"}}));

    write_file(dir.path + "/d.dat", datafile_bytes({{"a", "xyz"}, {"big", big}, {"c", "c"}}));
    program_run unpack;
    unpack.program = EXTRACT;
    unpack.dir = full.path;
    unpack.args = {"../d.dat"};
    unpack.collect_files = false;
    program_result unpacked = run_program(unpack);
    EXPECT_EQ(unpacked.status, 1);
    EXPECT_EQ(unpacked.out.substr(unpacked.out.find("Extracting")), "Extracting a OK\nExtracting big ");
    EXPECT_EQ(unpacked.err, "writing big: No space left on device\n");
    EXPECT_EQ(files_below(full.path), (file_map{{"a", "xyz"}, {"big", "old member"}, {"out.dat", "old datafile"}}));
}

namespace {

// True when process `pid` holds a file open for writing that has grown to
// at least `size` bytes: it is in the middle of a copy.
bool writing_at_least(pid_t pid, std::uint64_t size)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *listing = opendir(fds.c_str());
    if (listing == nullptr)
        return false;
    bool found = false;
    while (struct dirent *item = readdir(listing)) {
        if (item->d_name[0] == '.')
            continue;
        struct stat status;
        if (stat((fds + "/" + item->d_name).c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            static_cast<std::uint64_t>(status.st_size) < size)
            continue;
        std::string info;
        try {
            info = read_file("/proc/" + std::to_string(pid) + "/fdinfo/" + item->d_name);
        } catch (const std::exception &) {
            continue; // closed meanwhile
        }
        std::size_t at = info.find("flags:");
        if (at != std::string::npos && (std::stoul(info.substr(at + 6), nullptr, 8) & O_ACCMODE) != O_RDONLY)
            found = true;
    }
    closedir(listing);
    return found;
}

// Runs `program` in `dir`, sends `signal` once it is writing, and returns
// its exit status; -1 when it ended before it could be caught writing.
int stop_while_writing(const std::string &dir, const std::vector<std::string> &args, int signal)
{
    std::vector<std::string> text = args;
    std::vector<char *> argv;
    for (std::string &arg : text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || chdir(dir.c_str()) != 0 || dup2(null, 1) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool caught = false;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (!caught && writing_at_least(pid, 1 << 20)) {
            kill(pid, signal);
            caught = true;
        }
        usleep(100);
    }
    if (!caught)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(archive_faults, a_stop_signal_in_a_large_copy_leaves_everything_as_it_was)
{
    temp_dir dir;
    const std::string big = pattern_bytes(256 << 20, 2);
    write_file(dir.path + "/a", "xyz");
    write_file(dir.path + "/big", big);
    write_file(dir.path + "/d.dat", datafile_bytes({{"a", "xyz"}, {"big", big}}));
    fs::create_directories(dir.path + "/out");
    for (int signal : {SIGINT, SIGTERM}) {
        write_file(dir.path + "/out.dat", "old datafile");
        int status = -1;
        for (int attempt = 0; attempt < 5 && status == -1; ++attempt)
            status = stop_while_writing(dir.path, {ARCHIVE, "-o", "out.dat", "a", "big", "a"}, signal);
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(read_file(dir.path + "/out.dat"), "old datafile");

        write_file(dir.path + "/out/big", "old member");
        status = -1;
        for (int attempt = 0; attempt < 5 && status == -1; ++attempt)
            status = stop_while_writing(dir.path + "/out", {EXTRACT, "../d.dat"}, signal);
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(files_below(dir.path + "/out"), (file_map{{"a", "xyz"}, {"big", "old member"}}));
        fs::remove(dir.path + "/out/a");
    }
    std::vector<std::string> left;
    for (const auto &item : fs::directory_iterator(dir.path))
        left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a", "big", "d.dat", "out", "out.dat"}));
}
