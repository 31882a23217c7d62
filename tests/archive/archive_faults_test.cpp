// SPDX-License-Identifier: MIT
// Both programs under faults: a file system that fills up, a kernel copy
// that fails or stops short, a stop signal in the middle of a large copy or
// while standard output waits, and standard output that breaks. Whatever
// happens, an old datafile or member file keeps its bytes and no temporary
// file is left behind.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"
#include "small_tmpfs.h"

namespace fs = std::filesystem;

using file_map = std::map<std::string, std::string>;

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
    EXPECT_EQ(packed.err, "boingle-archive: full/out.dat: cannot write the packfile: No space left on device\n");
    EXPECT_EQ(entries_below(full.path), (file_map{{"big", "old member"}, {"out.dat", "old datafile"}}));

    write_file(dir.path + "/d.dat", datafile_bytes({{"a", "xyz"}, {"big", big}, {"c", "c"}}));
    program_run unpack;
    unpack.program = EXTRACT;
    unpack.dir = full.path;
    unpack.args = {"../d.dat"};
    unpack.collect_files = false;
    program_result unpacked = run_program(unpack);
    EXPECT_EQ(unpacked.status, 1);
    EXPECT_EQ(unpacked.out.substr(unpacked.out.find("Extracting")), "Extracting a OK\nExtracting big ");
    EXPECT_EQ(unpacked.err, "boingle-extract: big: cannot write: No space left on device\n");
    EXPECT_EQ(entries_below(full.path), (file_map{{"a", "xyz"}, {"big", "old member"}, {"out.dat", "old datafile"}}));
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

// Starts `args` in `dir` with `out_fd` as its standard output (or
// /dev/null), `err_fd` as its standard error and `in_fd` as its standard
// input (or the test's) and the stop signals as a shell leaves them;
// `ignored` is ignored from the start, as nohup ignores SIGHUP.
pid_t start_in(const std::string &dir, const std::vector<std::string> &args, int out_fd = -1, int err_fd = -1,
               int ignored = 0, int in_fd = -1)
{
    std::vector<std::string> text = args;
    std::vector<char *> argv = exec_words(text);
    pid_t pid = fork();
    if (pid == 0) {
        int out = out_fd >= 0 ? out_fd : open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (out < 0 || chdir(dir.c_str()) != 0 || dup2(out, 1) < 0 || (err_fd >= 0 && dup2(err_fd, 2) < 0) ||
            (in_fd >= 0 && dup2(in_fd, 0) < 0))
            _exit(127);
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGPIPE})
            std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status of `pid`, or -1 after killing it when it has not ended
// within two minutes.
int end_status(pid_t pid)
{
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 120 * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `args` in `dir`, sends `signal` once it is writing, and returns
// its exit status; -1 when it ended before it could be caught writing.
int stop_while_writing(const std::string &dir, const std::vector<std::string> &args, int signal, int ignored = 0)
{
    pid_t pid = start_in(dir, args, -1, -1, ignored);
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
    // Without unnamed files the new file has a hidden name of its own, which
    // every signal that can be caught removes as well: those that a fault
    // raises too, when kill sends them.
    const struct {
        bool older_kernel;
        int signal;
    } cases[] = {{false, SIGINT}, {false, SIGTERM}, {false, SIGHUP}, {true, SIGINT},  {true, SIGTERM},
                 {true, SIGHUP},  {true, SIGQUIT},  {true, SIGUSR1}, {true, SIGALRM}, {true, SIGPIPE},
                 {true, SIGSEGV}, {true, SIGBUS},   {true, SIGILL},  {true, SIGTRAP}};
    for (const auto &c : cases) {
        // A sanitizer keeps its own handlers for these.
#ifdef __SANITIZE_THREAD__
        const bool sanitized = true;
#else
        const bool sanitized = std::string(ASAN_RUNTIME) != "";
#endif
        if (sanitized && (c.signal == SIGSEGV || c.signal == SIGBUS))
            continue;
        std::vector<std::string> launcher;
        if (c.older_kernel)
            launcher.push_back(OLDER_KERNEL);
        std::vector<std::string> pack = launcher, unpack = launcher;
        pack.insert(pack.end(), {ARCHIVE, "-o", "out.dat", "a", "big", "a"});
        unpack.insert(unpack.end(), {EXTRACT, "../d.dat"});
        // SIGPIPE is ignored: a broken pipe is a failed write.
        const int stopped = c.signal == SIGPIPE ? 0 : 128 + c.signal;

        write_file(dir.path + "/out.dat", "old datafile");
        int status = -1;
        for (int attempt = 0; attempt < 5 && status == -1; ++attempt)
            status = stop_while_writing(dir.path, pack, c.signal);
        EXPECT_EQ(status, stopped) << c.older_kernel << " " << c.signal;
        if (stopped)
            EXPECT_EQ(read_file(dir.path + "/out.dat"), "old datafile");
        else
            EXPECT_EQ(file_length(dir.path + "/out.dat"), 4 + 3 * 20 + 3 + big.size() + 3);

        write_file(dir.path + "/out/big", "old member");
        status = -1;
        for (int attempt = 0; attempt < 5 && status == -1; ++attempt)
            status = stop_while_writing(dir.path + "/out", unpack, c.signal);
        EXPECT_EQ(status, stopped) << c.older_kernel << " " << c.signal;
        if (stopped)
            EXPECT_EQ(entries_below(dir.path + "/out"), (file_map{{"a", "xyz"}, {"big", "old member"}}));
        else
            EXPECT_EQ(file_length(dir.path + "/out/big"), big.size());
        fs::remove(dir.path + "/out/a");
    }
    // A signal ignored from the start, as under nohup, stays ignored.
    write_file(dir.path + "/out.dat", "old datafile");
    int status = -1;
    for (int attempt = 0; attempt < 5 && status == -1; ++attempt)
        status = stop_while_writing(dir.path, {ARCHIVE, "-o", "out.dat", "big"}, SIGHUP, SIGHUP);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(file_length(dir.path + "/out.dat"), 4 + 20 + big.size());

    std::vector<std::string> left;
    for (const auto &item : fs::directory_iterator(dir.path))
        left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a", "big", "d.dat", "out", "out.dat"}));
}

namespace {

// A directory on tmpfs, where the programs copy large members by the
// kernel's own copy; empty when there is none.
std::string tmpfs_parent()
{
    struct statfs status;
    return statfs("/dev/shm", &status) == 0 && status.f_type == TMPFS_MAGIC ? "/dev/shm" : "";
}

// The environment that preloads the fault shim in `mode`.
std::vector<std::string> fault_shim(const std::string &mode)
{
    const std::string asan_runtime = ASAN_RUNTIME;
    return {"LD_PRELOAD=" + (asan_runtime.empty() ? std::string(FAULT_SHIM) : asan_runtime + " " + FAULT_SHIM),
            "BOINGLE_FAULT_SHIM=" + mode};
}

} // namespace

TEST(archive_faults, kernel_copies_that_stop_short_or_run_out_of_room)
{
    const std::string parent = tmpfs_parent();
    if (parent.empty())
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    temp_dir dir(parent);
    const std::string big = pattern_bytes(2 << 20, 4);
    // A copy that stops at the member's old end, one byte short of what was
    // asked, still has to look for the byte after it; a copy that fails for
    // want of room failed in writing the datafile.
    const struct {
        const char *mode;
        std::vector<std::string> members;
        const char *out;
        const char *err;
    } cases[] = {
        {"grow",
         {"a", "big"},
         "2 files to pack\nOpened out.dat\nadding a  OK\nadding big ",
         "boingle-archive: big: grew while it was packed\n"},
        {"enospc",
         {"big"},
         "1 files to pack\nOpened out.dat\nadding big ",
         "boingle-archive: out.dat: cannot write the packfile: No space left on device\n"},
    };
    program_run pack;
    pack.program = ARCHIVE;
    pack.dir = dir.path;
    pack.collect_files = false;
    for (const auto &c : cases) {
        pack.args = {"-o", "out.dat"};
        pack.args.insert(pack.args.end(), c.members.begin(), c.members.end());
        pack.files = {{"a", "xyz"}, {"big", big}, {"out.dat", "old datafile"}};
        pack.env = fault_shim(c.mode);
        program_result packed = run_program(pack);
        EXPECT_EQ(packed.status, 1) << c.mode;
        EXPECT_EQ(packed.out, c.out) << c.mode;
        EXPECT_EQ(packed.err, c.err) << c.mode;
        EXPECT_EQ(read_file(dir.path + "/out.dat"), "old datafile") << c.mode;
        EXPECT_EQ(entries_below(dir.path).size(), 3u) << c.mode;
    }

    // The second member starts on a page, where the extractor copies by the
    // kernel's own copy.
    fs::create_directories(dir.path + "/out");
    write_file(dir.path + "/out/big", "old member");
    write_file(dir.path + "/d.dat", datafile_bytes({{"a", std::string(4096 - 44, 'a')}, {"big", big}}));
    program_run unpack = pack;
    unpack.program = EXTRACT;
    unpack.dir = dir.path + "/out";
    unpack.args = {"../d.dat"};
    unpack.files = {};
    unpack.env = fault_shim("enospc");
    program_result unpacked = run_program(unpack);
    EXPECT_EQ(unpacked.status, 1);
    EXPECT_EQ(unpacked.out.substr(unpacked.out.find("Extracting")), "Extracting a OK\nExtracting big ");
    EXPECT_EQ(unpacked.err, "boingle-extract: big: cannot write: No space left on device\n");
    EXPECT_EQ(entries_below(dir.path + "/out"), (file_map{{"a", std::string(4096 - 44, 'a')}, {"big", "old member"}}));
}

namespace {

// True while `pid` waits in a write to its standard output.
bool writing_standard_output(pid_t pid)
{
    std::string call;
    try {
        call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    } catch (const std::exception &) {
        return false;
    }
    return call.rfind(std::to_string(SYS_write) + " 0x1 ", 0) == 0;
}

// True when process `pid` waits in a read of the pipe whose inode is `pipe`,
// or in the ppoll that comes before it.
bool reading_pipe(pid_t pid, ino_t pipe)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string call;
    try {
        call = read_file(proc + "/syscall");
    } catch (const std::exception &) {
        return false;
    }
    if (call.rfind(std::to_string(SYS_ppoll) + " ", 0) == 0)
        return true;
    const std::string read_call = std::to_string(SYS_read) + " 0x";
    if (call.rfind(read_call, 0) != 0)
        return false;
    const std::string fd = std::to_string(std::stoul(call.substr(read_call.size()), nullptr, 16));
    char target[64] = {};
    const ssize_t length = readlink((proc + "/fd/" + fd).c_str(), target, sizeof target - 1);
    return length > 0 && std::string(target) == "pipe:[" + std::to_string(pipe) + "]";
}

// A pipe whose buffer is full, so that the next write to `write_end` waits
// until `read_end` is read.
struct full_pipe {
    int read_end = -1;
    int write_end = -1;
    full_pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        read_end = ends[0];
        write_end = ends[1];
        fcntl(write_end, F_SETPIPE_SZ, 4096);
        fcntl(write_end, F_SETFL, O_NONBLOCK);
        const char fill[512] = {};
        while (write(write_end, fill, sizeof fill) > 0) {
        }
        fcntl(write_end, F_SETFL, 0);
    }
    ~full_pipe()
    {
        close(read_end);
        close(write_end);
    }
    full_pipe(const full_pipe &) = delete;
    full_pipe &operator=(const full_pipe &) = delete;
};

} // namespace

TEST(archive_faults, a_signal_while_the_last_output_waits_keeps_the_old_datafile)
{
    // The progress waits in the buffer until just before the datafile is
    // replaced; a signal then stops the run with the old datafile kept, and
    // a reader that comes lets it end as a success.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, 0}) {
        temp_dir dir;
        write_file(dir.path + "/a", "xyz");
        write_file(dir.path + "/out.dat", "old datafile");
        full_pipe out;
        pid_t pid = start_in(dir.path, {ARCHIVE, "-o", "out.dat", "a"}, out.write_end);
        bool waiting = false;
        for (int polls = 0; polls < 60000 && !(waiting = writing_standard_output(pid)); ++polls)
            usleep(1000);
        EXPECT_TRUE(waiting) << signal;
        if (signal != 0) {
            kill(pid, signal);
        } else {
            char drained[8192];
            while (read(out.read_end, drained, sizeof drained) == sizeof drained) {
            }
        }
        const int status = end_status(pid);
        EXPECT_EQ(status, signal != 0 ? 128 + signal : 0) << signal;
        EXPECT_EQ(entries_below(dir.path),
                  (file_map{{"a", "xyz"},
                            {"out.dat",
                             signal != 0 ? "old datafile"
                                         : std::string("\1\0\0\0a\0\0\0\0\0\0\0\0\0\0\0\x18\0\0\0\3\0\0\0xyz", 27)}}))
            << signal;
    }
}

namespace {

// A pack of a over an old out.dat whose names come from a pipe that the test
// holds open (-T -), started after the words of `launcher`; its standard
// error goes to a file.
struct name_list_run {
    temp_dir dir;
    temp_dir logs;
    int input[2] = {-1, -1};
    ino_t pipe = 0;
    pid_t pid = -1;
};

void start_name_list_run(name_list_run &run, std::vector<std::string> launcher = {})
{
    write_file(run.dir.path + "/a", "xyz");
    write_file(run.dir.path + "/out.dat", "old datafile");
    ASSERT_EQ(pipe2(run.input, O_CLOEXEC), 0);
    struct stat pipe_status;
    ASSERT_EQ(fstat(run.input[0], &pipe_status), 0);
    run.pipe = pipe_status.st_ino;
    const int err_fd = open((run.logs.path + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err_fd, 0);
    for (const char *arg : {ARCHIVE, "-T", "-", "-o", "out.dat", "a"})
        launcher.push_back(arg);
    run.pid = start_in(run.dir.path, launcher, -1, err_fd, 0, run.input[0]);
    close(run.input[0]);
    close(err_fd);
}

// Ends the run's input; the run must have stopped with `status`, said
// nothing and left the old datafile.
void expect_name_list_run_stopped(name_list_run &run, int status)
{
    EXPECT_EQ(end_status(run.pid), status);
    close(run.input[1]);
    EXPECT_EQ(read_file(run.logs.path + "/err"), "");
    EXPECT_EQ(entries_below(run.dir.path), (file_map{{"a", "xyz"}, {"out.dat", "old datafile"}}));
}

} // namespace

TEST(archive_faults, a_signal_while_the_name_list_waits_for_input_says_nothing_more)
{
    // As when -T - waits for names typed at a terminal and the user presses
    // Ctrl-C: the run ends with the stop status alone.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        name_list_run run;
        start_name_list_run(run);
        bool waiting = false;
        for (int polls = 0; polls < 60000 && !(waiting = reading_pipe(run.pid, run.pipe)); ++polls)
            usleep(1000);
        EXPECT_TRUE(waiting);
        kill(run.pid, signal);
        expect_name_list_run_stopped(run, 128 + signal);
    }
}

TEST(archive_faults, a_signal_just_before_the_name_list_waits_is_not_missed)
{
    // SIGTERM comes after the last look at the stop flag and before the wait
    // for more names, with the writer of the list still there: a missed
    // signal would leave the run waiting for the end of the input.
    std::vector<std::string> launcher = {"/usr/bin/env"};
    for (const std::string &setting : fault_shim("sigterm-before-wait"))
        launcher.push_back(setting);
    name_list_run run;
    start_name_list_run(run, launcher);
    expect_name_list_run_stopped(run, 128 + SIGTERM);
}

TEST(archive_faults, standard_output_that_breaks_ends_the_run_before_the_next_member)
{
    // As under `| head -1`: the reader is gone. The run ends at the first
    // failed write with the member under way not written.
    std::vector<fixture_member> members;
    std::vector<std::string> pack = {ARCHIVE, "-o", "out.dat"};
    for (int i = 0; i < 150; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "m%03d", i);
        members.push_back({name, std::to_string(i)});
        pack.push_back(name);
    }
    temp_dir dir;
    for (const fixture_member &member : members)
        write_file(dir.path + "/" + member.name, member.contents);
    write_file(dir.path + "/out.dat", "old datafile");
    fs::create_directories(dir.path + "/out");
    write_file(dir.path + "/d.dat", datafile_bytes(members));

    for (const bool extracting : {false, true}) {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        close(ends[0]);
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        pid_t pid = start_in(extracting ? dir.path + "/out" : dir.path,
                             extracting ? std::vector<std::string>{EXTRACT, "../d.dat"} : pack, ends[1], err[1]);
        close(ends[1]);
        close(err[1]);
        EXPECT_EQ(end_status(pid), 1) << extracting;
        char said[256];
        ssize_t got = read(err[0], said, sizeof said);
        close(err[0]);
        EXPECT_EQ(std::string(said, got > 0 ? static_cast<std::size_t>(got) : 0),
                  std::string(extracting ? "boingle-extract" : "boingle-archive") + ": standard output: Broken pipe\n")
            << extracting;
    }
    EXPECT_EQ(read_file(dir.path + "/out.dat"), "old datafile");
    // The listing fits in the buffer, and goes out with the first member's
    // line, before that member is written.
    EXPECT_EQ(entries_below(dir.path + "/out"), file_map{});
}

namespace {

// Runs `args` in `dir` under the fault shim in `mode`, with standard output
// onto /dev/null and standard error a terminal; returns what the terminal
// showed, and the exit status in `status`.
std::string on_a_terminal(const std::string &dir, const std::vector<std::string> &args, const std::string &mode,
                          int &status)
{
    int terminal = -1, other_end = -1;
    if (openpty(&terminal, &other_end, nullptr, nullptr, nullptr) != 0)
        return "openpty failed";
    std::vector<std::string> environment = fault_shim(mode);
    std::vector<std::string> text = args;
    std::vector<char *> argv = exec_words(text);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (chdir(dir.c_str()) != 0 || dup2(null, 1) < 0 || dup2(other_end, 2) < 0)
            _exit(127);
        close(terminal);
        for (const std::string &setting : environment)
            putenv(const_cast<char *>(setting.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(other_end);
    std::string shown;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the program has closed its end
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    close(terminal);
    status = end_status(pid);
    return shown;
}

} // namespace

TEST(archive_faults, a_long_pack_or_unpack_shows_a_progress_line_on_a_terminal_only)
{
    // Thousands of members, each opened or linked 2 ms late: seconds of
    // work, with standard error a terminal and standard output a file.
    std::vector<fixture_member> members;
    std::string list;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        members.push_back({"m" + std::to_string(i), "x"});
        list += members.back().name + "\n";
    }
    temp_dir dir;
    for (const fixture_member &member : members)
        write_file(dir.path + "/" + member.name, member.contents);
    write_file(dir.path + "/list", list);
    int status = -1;
    const std::string packing = on_a_terminal(dir.path, {ARCHIVE, "-T", "list", "-o", "d.dat"}, "slow-open", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir.path + "/d.dat"), datafile_bytes(members));

    for (std::uint32_t i = 2000; i < 8000; ++i)
        members.push_back({"m" + std::to_string(i), "x"});
    write_file(dir.path + "/d.dat", datafile_bytes(members));
    fs::create_directories(dir.path + "/out");
    const std::string unpacking = on_a_terminal(dir.path + "/out", {EXTRACT, "../d.dat"}, "slow-link", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(entries_below(dir.path + "/out").size(), members.size());

    // Redrawn in place, and erased at the end.
    const struct {
        const std::string &shown;
        const char *program;
        const char *count;
    } lines[] = {{packing, "boingle-archive", " of 2000 members, 0 of 0 MiB ("},
                 {unpacking, "boingle-extract", " of 8000 members, 0 of 0 MiB ("}};
    for (const auto &line : lines) {
        EXPECT_EQ(line.shown.rfind(std::string("\r") + line.program + ": ", 0), 0u) << line.shown.substr(0, 200);
        EXPECT_NE(line.shown.find(line.count), std::string::npos) << line.shown.substr(0, 200);
        ASSERT_GE(line.shown.size(), 4u);
        EXPECT_EQ(line.shown.substr(line.shown.size() - 4), "\r\033[K");
        EXPECT_EQ(line.shown.find('\n'), std::string::npos);
    }
}

TEST(archive_faults, a_datafile_is_never_written_to_a_terminal)
{
    temp_dir dir;
    write_file(dir.path + "/a", "xyz");
    int terminal = -1, other_end = -1;
    ASSERT_EQ(openpty(&terminal, &other_end, nullptr, nullptr, nullptr), 0);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    pid_t pid = start_in(dir.path, {ARCHIVE, "-o", "-", "a"}, other_end, err[1]);
    close(other_end);
    close(err[1]);
    EXPECT_EQ(end_status(pid), 1);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(err[0]);
    EXPECT_EQ(said, "1 files to pack\nboingle-archive: -: standard output is a terminal; a datafile is binary\n");
    // Nothing reached the terminal.
    int flags = fcntl(terminal, F_GETFL);
    ASSERT_EQ(fcntl(terminal, F_SETFL, flags | O_NONBLOCK), 0);
    EXPECT_LE(read(terminal, buffer, sizeof buffer), 0);
    close(terminal);
}
