// SPDX-License-Identifier: MIT
#include "unpack.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#include "file_io.h"
#include "stop_signal.h"
#include "temp_file.h"

namespace {

enum class resolved { beneath, through_link, failed };

// Finds the next "/"-separated part of `path` from `start` on, skipping
// empty ones, and moves `start` past it; `end` is where the part ends. False
// when none is left.
bool next_component(const std::string &path, std::size_t &start, std::string &part, std::size_t &end)
{
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        end = slash == std::string::npos ? path.size() : slash;
        part = path.substr(start, end - start);
        start = end + 1;
        if (!part.empty())
            return true;
    }
    return false;
}

// Opens `path`, a run of directory names, beneath `target_fd` one component
// at a time without following any link: the way where the kernel cannot
// resolve beneath a directory by itself. Every link is refused there, since
// where it leads is not looked at.
resolved open_components(int target_fd, const std::string &path, owned_fd &dir, int &error)
{
    int at = target_fd;
    owned_fd current(-1);
    std::size_t start = 0, end = 0;
    std::string part;
    while (next_component(path, start, part, end)) {
        int fd = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            struct stat status;
            if ((error == ENOTDIR || error == ELOOP) && fstatat(at, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                return resolved::through_link;
            return resolved::failed;
        }
        owned_fd next(fd);
        std::swap(current.fd, next.fd);
        at = current.fd;
    }
    std::swap(dir.fd, current.fd);
    if (dir.fd < 0)
        dir.fd = openat(target_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    error = errno;
    return dir.fd >= 0 ? resolved::beneath : resolved::failed;
}

// Opens the directory part of a name beneath `target_fd`: links inside it
// are followed as long as they stay beneath it.
resolved open_beneath(int target_fd, const std::string &path, owned_fd &dir, int &error)
{
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < 16; ++attempt) {
        long fd = syscall(SYS_openat2, target_fd, path.c_str(), &how, sizeof how);
        if (fd >= 0) {
            dir.fd = static_cast<int>(fd);
            return resolved::beneath;
        }
        error = errno;
        // EAGAIN: a rename elsewhere raced the lookup.
        if (error != EAGAIN && error != EINTR)
            break;
    }
    if (error == ENOSYS || error == EPERM)
        return open_components(target_fd, path, dir, error);
    return error == EXDEV ? resolved::through_link : resolved::failed;
}

// Opens the directory part of a name beneath `target_fd` as open_beneath()
// does, making each directory that is missing on the way. Every step is
// looked up again from `target_fd`, so a link or a file that stands in the
// way is refused as it is for a path that exists.
resolved make_beneath(int target_fd, const std::string &path, owned_fd &dir, int &error)
{
    owned_fd parent(openat(target_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) {
        error = errno;
        return resolved::failed;
    }
    std::size_t start = 0, end = 0;
    std::string part;
    while (next_component(path, start, part, end)) {
        const std::string way = path.substr(0, end);
        owned_fd next(-1);
        resolved found = open_beneath(target_fd, way, next, error);
        if (found == resolved::failed && error == ENOENT) {
            // EEXIST: something else made it meanwhile, or a link stands
            // there, which the second look judges.
            if (mkdirat(parent.fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
                error = errno;
                return resolved::failed;
            }
            found = open_beneath(target_fd, way, next, error);
        }
        if (found != resolved::beneath)
            return found;
        std::swap(parent.fd, next.fd);
    }
    std::swap(dir.fd, parent.fd);
    return resolved::beneath;
}

bool is_file(const struct stat &status, const unpack_source &datafile)
{
    return status.st_dev == datafile.device && status.st_ino == datafile.inode;
}

// What stands at an existing name decides whether it may be replaced.
unpack_problem check_existing(int dir_fd, const std::string &leaf, const unpack_source &datafile, int &error)
{
    struct stat status;
    if (fstatat(dir_fd, leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return unpack_problem::none;
    if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
        return unpack_problem::open_failed;
    }
    // A link to the datafile is refused too: the name was meant to be it.
    if (is_file(status, datafile) ||
        (S_ISLNK(status.st_mode) && fstatat(dir_fd, leaf.c_str(), &status, 0) == 0 && is_file(status, datafile)))
        return unpack_problem::is_datafile;
    return unpack_problem::none;
}

io_result copy_through_window(unpack_source &datafile, const datafile_entry &entry, int out_fd)
{
    const std::uint64_t end = static_cast<std::uint64_t>(entry.offset) + entry.size;
    if (entry.offset < datafile.window_at || end > datafile.window_at + datafile.window.size()) {
        std::uint64_t length = copy_buffer_size;
        if (datafile.window_until >= end)
            length = std::min<std::uint64_t>(length, datafile.window_until - entry.offset);
        datafile.window.resize(static_cast<std::size_t>(length));
        datafile.window_at = entry.offset;
        // By position: several threads read the one descriptor.
        io_result got = read_full_at(datafile.fd, datafile.window.data(), datafile.window.size(), entry.offset);
        datafile.window.resize(static_cast<std::size_t>(got.done));
        if (got.failure != io_failure::none && got.failure != io_failure::short_input)
            return got;
        if (end > datafile.window_at + datafile.window.size()) {
            got.failure = io_failure::short_input;
            return got;
        }
    }
    return write_full(out_fd, datafile.window.data() + (entry.offset - datafile.window_at), entry.size);
}

unpack_result failure(unpack_problem problem, int error = 0)
{
    unpack_result result;
    result.problem = problem;
    result.error = error;
    return result;
}

} // namespace

unpack_result open_member_directory(int target_fd, const std::string &name, bool make_directories, owned_fd &parent,
                                    int &dir_fd, std::string &leaf)
{
    if (name.empty())
        return failure(unpack_problem::empty_name);
    if (stored_name_escapes(name))
        return failure(unpack_problem::escapes);
    const std::size_t slash = name.rfind('/');
    leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    if (leaf.empty() || leaf == ".")
        return failure(unpack_problem::open_failed, EISDIR);
    dir_fd = target_fd;
    if (slash == std::string::npos)
        return unpack_result();
    int error = 0;
    const std::string way = name.substr(0, slash + 1);
    resolved found = open_beneath(target_fd, way, parent, error);
    if (found == resolved::failed && error == ENOENT) {
        if (!make_directories)
            return failure(unpack_problem::no_directory, error);
        found = make_beneath(target_fd, way, parent, error);
    }
    if (found == resolved::through_link)
        return failure(unpack_problem::through_link);
    if (found == resolved::failed)
        return failure(unpack_problem::open_failed, error);
    dir_fd = parent.fd;
    return unpack_result();
}

namespace {

// Copies the entry's bytes from the datafile into the new file `out_fd`.
unpack_result copy_member(unpack_source &datafile, const datafile_entry &entry, int out_fd)
{
    io_result copied;
    if (entry.size <= small_member_size) {
        copied = copy_through_window(datafile, entry, out_fd);
    } else {
        // Reserving the blocks first spares the file system its reservation
        // page by page (on ext4 a tenth of the copy's time), and a member that
        // cannot fit fails before any of it is written. Holes in the datafile
        // stay holes in the member, so nothing is reserved for them.
        if (!datafile.may_have_holes) {
            int reserved = reserve_space(out_fd, entry.size);
            if (reserved == EINTR)
                return failure(unpack_problem::interrupted);
            if (reserved != 0)
                return failure(unpack_problem::write_failed, reserved);
        }
        copy_source from;
        from.fd = datafile.fd;
        from.offset = entry.offset;
        from.may_have_holes = datafile.may_have_holes;
        copied = copy_block(from, out_fd, entry.size, false);
    }
    switch (copied.failure) {
    case io_failure::none:
    case io_failure::longer:
        break;
    case io_failure::read:
        return failure(unpack_problem::read_failed, copied.error);
    case io_failure::write:
        return failure(unpack_problem::write_failed, copied.error);
    case io_failure::short_input:
        return failure(unpack_problem::datafile_ended);
    case io_failure::interrupted:
        return failure(unpack_problem::interrupted);
    }
    return unpack_result();
}

} // namespace

unpack_result write_member(unpack_source &datafile, int dir_fd, const datafile_entry &entry, temp_file &member)
{
    int created = create_temp_file(dir_fd, member, 0644);
    if (created != 0)
        return failure(unpack_problem::open_failed, created);
    unpack_result copied = copy_member(datafile, entry, member.fd);
    if (copied.problem != unpack_problem::none)
        discard_temp_file(member);
    return copied;
}

unpack_result publish_member(temp_file &member, int dir_fd, const std::string &leaf, const unpack_source &datafile)
{
    // A member that a stop request cut short of its name is not given one.
    if (stop_signal() != 0)
        return failure(unpack_problem::interrupted);
    publish_result published = publish_temp_file(member, leaf, false);
    if (published.outcome == publish_outcome::name_taken) {
        int error = 0;
        unpack_problem existing = check_existing(dir_fd, leaf, datafile, error);
        if (existing != unpack_problem::none)
            return failure(existing, error);
        published = publish_temp_file(member, leaf, true);
    }
    if (published.outcome != publish_outcome::published)
        return failure(unpack_problem::open_failed, published.error);
    int closed = close_temp_file(member);
    if (closed != 0)
        return failure(unpack_problem::close_failed, closed);
    return unpack_result();
}

unpack_result extract_member(unpack_source &datafile, int target_fd, const datafile_entry &entry,
                             const std::string &name, bool make_directories)
{
    owned_fd parent(-1);
    int dir_fd = target_fd;
    std::string leaf;
    unpack_result step = open_member_directory(target_fd, name, make_directories, parent, dir_fd, leaf);
    if (step.problem != unpack_problem::none)
        return step;
    temp_file member;
    step = write_member(datafile, dir_fd, entry, member);
    if (step.problem != unpack_problem::none)
        return step;
    return publish_member(member, dir_fd, leaf, datafile);
}
