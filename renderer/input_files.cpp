// SPDX-License-Identifier: MIT
// The interposed opens are named by their symbols (the build reads files
// with 64-bit offsets, under which the headers rename open to open64), so
// that both names of each reach this file on every target.

#include "input_files.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> noting{false};
std::atomic<bool> guarding{false};
std::mutex lists_lock;

// Libraries open files from their own threads and exit handlers too, even
// after main has returned: the lists are never destroyed.
struct opened_lists {
    std::vector<file_identity> inputs;
    std::vector<file_identity> outputs;
    bool refused = false;
    std::string refused_name;
    std::vector<std::pair<std::string, file_identity>> made;
    std::optional<std::string> fifo_without_reader;
};

opened_lists &lists()
{
    static opened_lists *const kept = new opened_lists;
    return *kept;
}

bool listed(const std::vector<file_identity> &files, const file_identity &file)
{
    for (const file_identity &each : files)
        if (same_file(each, file))
            return true;
    return false;
}

bool writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
}

bool fopen_writes(const char *mode)
{
    return mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
}

// Whether an open for writing of the file at dir/name must fail; if so,
// the first one is kept. A file that does not exist yet is no input.
bool refuse_write(int dir, const char *name)
{
    if (!guarding || name == nullptr)
        return false;
    struct stat file;
    if (fstatat(dir, name, &file, 0) != 0 || !S_ISREG(file.st_mode))
        return false;
    std::lock_guard<std::mutex> hold(lists_lock);
    opened_lists &opened = lists();
    if (!listed(opened.inputs, {file.st_dev, file.st_ino}) || listed(opened.outputs, {file.st_dev, file.st_ino}))
        return false;
    if (!opened.refused)
        opened.refused_name = name;
    opened.refused = true;
    return true;
}

// Notes a file that was opened, by its descriptor.
void note_open(int fd, bool for_writing)
{
    struct stat file;
    if (fd < 0 || !noting || fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))
        return;
    const file_identity identity = {file.st_dev, file.st_ino};
    std::lock_guard<std::mutex> hold(lists_lock);
    opened_lists &opened = lists();
    if (for_writing) {
        if (!listed(opened.outputs, identity))
            opened.outputs.push_back(identity);
    } else if (!listed(opened.outputs, identity) && !listed(opened.inputs, identity)) {
        opened.inputs.push_back(identity);
    }
}

int refused_open()
{
    errno = EPERM;
    return -1;
}

template <typename function> function real(const char *name)
{
    return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

using open_function = int (*)(const char *, int, ...);
using openat_function = int (*)(int, const char *, int, ...);
using fopen_function = std::FILE *(*)(const char *, const char *);

// O_CREAT and O_TMPFILE are the flags that come with a mode.
mode_t mode_of(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Notes a file that an open made, by the name it was made by.
void note_made(int fd, int dir, const char *name)
{
    struct stat file;
    if (fd < 0 || name == nullptr || fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))
        return;
    if (dir != AT_FDCWD && name[0] != '/')
        return;
    std::lock_guard<std::mutex> hold(lists_lock);
    lists().made.emplace_back(name, file_identity{file.st_dev, file.st_ino});
}

bool is_fifo(int dir, const char *name)
{
    struct stat file;
    return name != nullptr && fstatat(dir, name, &file, 0) == 0 && S_ISFIFO(file.st_mode);
}

// Whether a FIFO to be opened for writing has no reader, found by an open
// that does not wait for one; if so, it is kept and errno is ENXIO.
bool fifo_without_reader(openat_function open_real, int dir, const char *name)
{
    const int probe = open_real(dir, name, O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (probe >= 0) {
        close(probe);
        return false;
    }
    if (errno != ENXIO)
        return false;
    std::lock_guard<std::mutex> hold(lists_lock);
    if (!lists().fifo_without_reader)
        lists().fifo_without_reader = name;
    errno = ENXIO;
    return true;
}

bool exists(int dir, const char *name)
{
    struct stat file;
    return name != nullptr && fstatat(dir, name, &file, AT_SYMLINK_NOFOLLOW) == 0;
}

int open_at(openat_function open_real, int dir, const char *name, int flags, mode_t mode)
{
    if (open_real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    if (writes(flags) && refuse_write(dir, name))
        return refused_open();
    if (guarding && writes(flags) && (flags & O_NONBLOCK) == 0 && is_fifo(dir, name) &&
        fifo_without_reader(open_real, dir, name))
        return -1;
    const bool making = guarding && (flags & O_CREAT) != 0 && !exists(dir, name);
    const int fd = open_real(dir, name, flags, mode);
    const int error = errno;
    note_open(fd, writes(flags));
    if (making)
        note_made(fd, dir, name);
    errno = error;
    return fd;
}

std::FILE *fopen_as(fopen_function fopen_real, const char *name, const char *mode)
{
    if (fopen_real == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    if (fopen_writes(mode) && refuse_write(AT_FDCWD, name)) {
        errno = EPERM;
        return nullptr;
    }
    static const openat_function open_real = real<openat_function>("openat");
    if (guarding && fopen_writes(mode) && open_real != nullptr && is_fifo(AT_FDCWD, name) &&
        fifo_without_reader(open_real, AT_FDCWD, name))
        return nullptr;
    const bool making = guarding && fopen_writes(mode) && !exists(AT_FDCWD, name);
    std::FILE *stream = fopen_real(name, mode);
    const int error = errno;
    if (stream != nullptr)
        note_open(fileno(stream), fopen_writes(mode));
    if (stream != nullptr && making)
        note_made(fileno(stream), AT_FDCWD, name);
    errno = error;
    return stream;
}

} // namespace

void note_opened_inputs()
{
    noting = true;
}

void guard_inputs_from_writes()
{
    guarding = true;
}

void note_input(const file_identity &file)
{
    std::lock_guard<std::mutex> hold(lists_lock);
    opened_lists &opened = lists();
    if (!listed(opened.inputs, file))
        opened.inputs.push_back(file);
}

std::vector<file_identity> opened_inputs()
{
    std::lock_guard<std::mutex> hold(lists_lock);
    return lists().inputs;
}

std::vector<std::string> files_made()
{
    std::vector<std::pair<std::string, file_identity>> made;
    {
        std::lock_guard<std::mutex> hold(lists_lock);
        made = lists().made;
    }
    std::vector<std::string> names;
    for (const auto &file : made) {
        const std::optional<file_identity> now = identity_of(file.first);
        if (now && same_file(*now, file.second))
            names.push_back(file.first);
    }
    return names;
}

std::optional<std::string> first_fifo_without_reader()
{
    std::lock_guard<std::mutex> hold(lists_lock);
    return lists().fifo_without_reader;
}

std::optional<std::string> first_refused_output()
{
    std::lock_guard<std::mutex> hold(lists_lock);
    if (!lists().refused)
        return std::nullopt;
    return lists().refused_name;
}

extern "C" {

int interposed_open(const char *name, int flags, ...) __asm__("open");
int interposed_open64(const char *name, int flags, ...) __asm__("open64");
int interposed_openat(int dir, const char *name, int flags, ...) __asm__("openat");
int interposed_openat64(int dir, const char *name, int flags, ...) __asm__("openat64");
int interposed_creat(const char *name, mode_t mode) __asm__("creat");
int interposed_creat64(const char *name, mode_t mode) __asm__("creat64");
std::FILE *interposed_fopen(const char *name, const char *mode) __asm__("fopen");
std::FILE *interposed_fopen64(const char *name, const char *mode) __asm__("fopen64");

int interposed_open(const char *name, int flags, ...)
{
    static const openat_function open_real = real<openat_function>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return open_at(open_real, AT_FDCWD, name, flags, mode);
}

int interposed_open64(const char *name, int flags, ...)
{
    static const openat_function open_real = real<openat_function>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return open_at(open_real, AT_FDCWD, name, flags, mode);
}

int interposed_openat(int dir, const char *name, int flags, ...)
{
    static const openat_function open_real = real<openat_function>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return open_at(open_real, dir, name, flags, mode);
}

int interposed_openat64(int dir, const char *name, int flags, ...)
{
    static const openat_function open_real = real<openat_function>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return open_at(open_real, dir, name, flags, mode);
}

int interposed_creat(const char *name, mode_t mode)
{
    return interposed_open(name, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int interposed_creat64(const char *name, mode_t mode)
{
    return interposed_open64(name, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

std::FILE *interposed_fopen(const char *name, const char *mode)
{
    static const fopen_function fopen_real = real<fopen_function>("fopen");
    return fopen_as(fopen_real, name, mode);
}

std::FILE *interposed_fopen64(const char *name, const char *mode)
{
    static const fopen_function fopen_real = real<fopen_function>("fopen64");
    return fopen_as(fopen_real, name, mode);
}

} // extern "C"
