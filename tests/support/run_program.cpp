// SPDX-License-Identifier: MIT
#include "run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Runs a program in a child process and gathers its exit status, output and files, with helpers
// for temporary directories and for reading and writing files. run_program lays out the working
// directory, prepares arguments and environment, forks, waits up to the time limit and then reads
// everything back. The standard streams are plain files in a scratch directory, so the parent need
// not drain a pipe while the child runs. Failures to set up or read back are thrown as exceptions,
// while failures in the child before exec show up as its exit status.
temp_dir::temp_dir(const std::string &parent)
{
    const fs::path where = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
    std::string pattern = (where / "boingle-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
    path = pattern;
}

temp_dir::~temp_dir()
{
    std::error_code ignored;
    // Tests may leave directories without write or search permission behind.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before the iterator moves on and tries to enter the directory, so a locked one can
        // be opened. Links are left out because changing permissions through one would alter its
        // target, perhaps outside this tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The loop sees only what lies below path; removing the entries directly inside path needs
    // write permission on path itself.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error, such as a full disk, is seen by the check
    // below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::map<std::string, std::string> entries_below(const std::string &dir)
{
    std::map<std::string, std::string> found;
    for (const auto &item : fs::recursive_directory_iterator(dir)) {
        // Taken apart by name alone: a name through a link is the link's own.
        const std::string name = item.path().lexically_relative(dir).string();
        // Looks at the entry itself without following links, so a link to a regular file is
        // reported as a link and a dangling one causes no error.
        const fs::file_status status = item.symlink_status();
        if (fs::is_symlink(status))
            found[name] = "-> " + fs::read_symlink(item.path()).string();
        else if (fs::is_regular_file(status))
            found[name] = read_file(item.path().string());
        else
            found[name] = "(other)";
    }
    return found;
}

// Parent directories are made as needed, so a key such as "sub/keep" also creates sub. Existing
// files are overwritten, but a link whose name is already taken throws. Targets are stored as
// given and need not exist.
static void prepare_directory(const program_run &run, const std::string &dir)
{
    for (const auto &[name, bytes] : run.files) {
        fs::path path = fs::path(dir) / name;
        fs::create_directories(path.parent_path());
        write_file(path.string(), bytes);
    }
    for (const auto &[name, target] : run.links) {
        fs::path path = fs::path(dir) / name;
        fs::create_directories(path.parent_path());
        fs::create_symlink(target, path);
    }
}

// Unlike entries_below, leaves out links and anything that is not a regular file, and passes over
// directories it may not open. A regular file that cannot be read still throws from read_file.
static void collect_files(const std::string &dir, const std::string &skip, program_result &result)
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_symlink(ignored) || !it->is_regular_file(ignored))
            continue;
        std::string relative = fs::relative(it->path(), dir).string();
        if (relative == skip)
            continue;
        result.files[relative] = read_file(it->path().string());
    }
}

// Child side of the fork: only async-signal-safe calls until exec.
[[noreturn]] static void exec_child(const std::string &dir, const std::vector<char *> &argv,
                                    const std::vector<char *> &envp, int in_fd, int out_fd, int err_fd,
                                    mode_t umask_bits, const std::vector<int> &closed_fds)
{
    // The copies made by dup2 on 0, 1 and 2 lack the close-on-exec flag of the originals, so they
    // survive execve. A failure here ends the child with 126, and a failed execve with 127.
    if (chdir(dir.c_str()) != 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
        _exit(126);
    // Has to follow the dup2 calls, which would open these descriptors again.
    for (int fd : closed_fds)
        close(fd);
    umask(umask_bits);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

std::vector<char *> exec_words(std::vector<std::string> &words)
{
    std::vector<char *> pointers;
    for (std::string &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

program_result run_program(const program_run &run)
{
    temp_dir scratch;
    std::string dir = run.dir;
    if (dir.empty()) {
        dir = scratch.path + "/work";
        fs::create_directory(dir);
    }
    prepare_directory(run, dir);

    const std::string in_path = scratch.path + "/stdin";
    const std::string out_path = scratch.path + "/stdout";
    const std::string err_path = scratch.path + "/stderr";
    write_file(in_path, run.stdin_bytes);

    std::vector<std::string> arg_text = run.launcher;
    arg_text.push_back(run.program);
    arg_text.insert(arg_text.end(), run.args.begin(), run.args.end());
    std::vector<char *> argv = exec_words(arg_text);

    // The child's environment: ours, with each added NAME=value replacing an inherited NAME.
    std::vector<std::string> env_text;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto &added : run.env)
            if (entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            env_text.push_back(entry);
    }
    env_text.insert(env_text.end(), run.env.begin(), run.env.end());
    std::vector<char *> envp = exec_words(env_text);

    int in_fd = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0)
        throw std::runtime_error("cannot open the run's standard streams");

    pid_t pid = fork();
    if (pid == 0)
        exec_child(dir, argv, envp, in_fd, out_fd, err_fd, run.umask_bits, run.closed_fds);
    close(in_fd);
    close(out_fd);
    close(err_fd);
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(strerror(errno)));

    program_result result;
    int wait_status = 0;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid: " + std::string(strerror(errno)));
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long elapsed_ms = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed_ms >= run.timeout_seconds * 1000LL) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        result.status = 128 + WTERMSIG(wait_status);

    result.out = read_file(out_path);
    result.err = read_file(err_path);
    if (run.collect_files)
        collect_files(dir, "", result);
    return result;
}
