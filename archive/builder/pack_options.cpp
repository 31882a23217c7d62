// SPDX-License-Identifier: MIT
#include "pack_options.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile.h"
#include "file_io.h"
#include "stop_signal.h"
#include "terminal_escape.h"

// Splits the builder's command line and reads the name list it may point to. The position of the
// "-o" argument decides everything: options are looked for only before it and members start after
// it, with index 0 free to mean "none" because argv[0] is never searched. For a list, read_names
// waits for input, cuts the bytes into lines and passes each to add_name, which decodes it,
// appends it or records the problem in the shared result.
int find_output_option(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] == 'o')
            return i;
    return 0;
}

namespace {

void note_problem(pack_options &options, pack_options_problem problem, const std::string &bad)
{
    if (options.problem != pack_options_problem::none)
        return;
    options.problem = problem;
    options.bad = bad;
}

// "--help" or "--version", or a prefix of one (never of both), as
// getopt_long takes them.
standard_request standard_word(const char *arg)
{
    const std::size_t length = std::strlen(arg);
    if (length < 3 || arg[0] != '-' || arg[1] != '-')
        return standard_request::none;
    if (std::strncmp(arg, "--help", length) == 0)
        return standard_request::help;
    if (std::strncmp(arg, "--version", length) == 0)
        return standard_request::version;
    return standard_request::none;
}

void note_standard(pack_options &options, standard_request request)
{
    if (options.standard == standard_request::none)
        options.standard = request;
}

} // namespace

pack_options read_pack_options(int argc, char **argv)
{
    pack_options options;
    const int option = find_output_option(argc, argv);
    const int before = option == 0 ? argc : option;
    bool ended = false; // by "--"
    for (int i = 1; i < before; ++i) {
        const char *arg = argv[i];
        if (ended || arg[0] != '-' || arg[1] == '\0')
            continue;
        if (std::strcmp(arg, "--") == 0) {
            ended = true;
        } else if (standard_word(arg) != standard_request::none) {
            note_standard(options, standard_word(arg));
        } else if (arg[1] == 'C' || arg[1] == 'T') {
            const char *value = arg[2] != '\0' ? arg + 2 : i + 1 < before ? argv[++i] : nullptr;
            if (value == nullptr)
                note_problem(options, pack_options_problem::missing_value, std::string(arg, 2));
            else if (arg[1] == 'C')
                options.source_dir = value;
            else
                options.name_list = value;
        } else {
            note_problem(options, pack_options_problem::unknown_option,
                         arg[1] == '-' ? std::string(arg) : std::string(arg, 2));
        }
    }
    if (option == 0)
        return options;
    int first_member = option + 1;
    if (argv[option][2] != '\0')
        options.datafile = argv[option] + 2;
    else if (option + 1 < argc)
        options.datafile = argv[first_member++];
    for (int i = first_member; i < argc; ++i) {
        const char *arg = argv[i];
        if (!ended && std::strcmp(arg, "--") == 0) {
            ended = true;
            continue;
        }
        if (!ended && standard_word(arg) != standard_request::none)
            note_standard(options, standard_word(arg));
        options.standard_input_member = options.standard_input_member || (!ended && std::strcmp(arg, "-") == 0);
        options.members.push_back(arg);
    }
    return options;
}

namespace {

// The most entries whose directory still ends within a datafile's reach.
constexpr std::uint64_t most_names = (datafile_max_length - datafile_header_size) / datafile_entry_size;

// The longest line that a name of 12 bytes can take: every byte escaped
// as a backslash and three octal digits.
constexpr std::size_t longest_line = 4 * datafile_name_size;

bool refuse_line(name_list_problem problem, name_list_result &result)
{
    result.problem = problem;
    return false;
}

// Takes one more byte of the line under way; false once the line can no
// longer be a name, so that no line is held past what a name's escapes take.
bool add_byte(unsigned char byte, std::string &line, name_list_result &result)
{
    if (byte == '\0')
        return refuse_line(name_list_problem::bad_line, result);
    if (line.size() == longest_line)
        return refuse_line(name_list_problem::name_too_long, result);
    line += static_cast<char>(byte);
    return true;
}

bool add_name(const std::string &line, std::vector<std::string> &names, name_list_result &result)
{
    std::string name;
    if (!unescaped_name(line, name))
        return refuse_line(name_list_problem::bad_line, result);
    if (name.empty())
        return refuse_line(name_list_problem::empty_line, result);
    if (name.size() > datafile_name_size)
        return refuse_line(name_list_problem::name_too_long, result);
    if (names.size() >= most_names)
        return refuse_line(name_list_problem::too_many, result);
    names.push_back(name);
    return true;
}

// Waits until `fd` can be read or a stop signal has come. Every signal is
// held off from the look at the flag until ppoll waits, so one that comes in
// between ends the wait instead of leaving it to the end of the input.
bool wait_for_input(int fd)
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    if (sigprocmask(SIG_BLOCK, &all, &before) != 0)
        return stop_signal() == 0;
    pollfd wanted{};
    wanted.fd = fd;
    wanted.events = POLLIN;
    // ppoll puts the old mask back only while it waits. A signal that ends the wait leads to
    // another look at the flag; other errors end the loop and are left for read to meet.
    while (stop_signal() == 0 && ppoll(&wanted, 1, nullptr, &before) < 0 && errno == EINTR) {
    }
    // Signals held off until now are delivered here, which is why the flag is read once more
    // afterwards.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return stop_signal() == 0;
}

name_list_result read_names(int fd, std::vector<std::string> &names)
{
    name_list_result result;
    result.line = 1; // the line under way
    std::vector<unsigned char> buffer(64u << 10);
    std::string line;
    for (;;) {
        if (!wait_for_input(fd)) {
            result.problem = name_list_problem::interrupted;
            return result;
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            result.problem = name_list_problem::read_failed;
            result.error = errno;
            return result;
        }
        if (got == 0)
            break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            if (buffer[i] != '\n') {
                if (!add_byte(buffer[i], line, result))
                    return result;
            } else if (!add_name(line, names, result)) {
                return result;
            } else {
                line.clear();
                ++result.line;
            }
        }
    }
    if (!line.empty())
        add_name(line, names, result);
    return result;
}

} // namespace

name_list_result read_name_list(const char *path, std::vector<std::string> &names)
{
    const bool standard_input = std::strcmp(path, "-") == 0;
    owned_fd file(standard_input ? dup(STDIN_FILENO) : open(path, O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        name_list_result result;
        result.problem = name_list_problem::open_failed;
        result.error = errno;
        return result;
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0) {
        name_list_result result;
        result.problem = name_list_problem::open_failed;
        result.error = errno;
        return result;
    }
    try {
        name_list_result result = read_names(file.fd, names);
        result.device = status.st_dev;
        result.inode = status.st_ino;
        return result;
    } catch (const std::bad_alloc &) {
        name_list_result result;
        result.problem = name_list_problem::out_of_memory;
        return result;
    }
}
