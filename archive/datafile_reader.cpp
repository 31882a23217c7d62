// SPDX-License-Identifier: MIT
#include "datafile_reader.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "file_io.h"

// Reads the front of a datafile in steps that build on each other. read_datafile_header records
// the file's length and count, check_datafile_directory tests that count against the length, and
// only then should start_directory_walk and repeated next_entry calls deliver the entries. The
// walk borrows the descriptor, which must stay open until it ends. entry_past_end is left for the
// caller to apply to each entry.
directory_result read_datafile_header(int fd, datafile_directory &directory)
{
    directory_result result;
    off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0 || lseek(fd, 0, SEEK_SET) < 0) {
        result.problem = directory_problem::read_failed;
        result.error = errno;
        return result;
    }
    directory.file_length = static_cast<std::uint64_t>(end);
    if (directory.file_length < datafile_header_size) {
        result.problem = directory_problem::short_header;
        return result;
    }
    unsigned char header[datafile_header_size];
    io_result read = read_full(fd, header, sizeof header);
    // The length was checked above, so this happens only when the file shrank in between.
    if (read.failure == io_failure::short_input) {
        result.problem = directory_problem::short_header;
    } else if (read.failure != io_failure::none) {
        result.problem = directory_problem::read_failed;
        result.error = read.error;
    } else {
        directory.count = decode_datafile_count(header);
    }
    return result;
}

directory_result check_datafile_directory(const datafile_directory &directory)
{
    directory_result result;
    if (directory.count <= 0)
        return result;
    const std::uint64_t end = datafile_directory_end(static_cast<std::uint64_t>(directory.count));
    // With 3 entries the directory ends at 64, so a file of 63 bytes is refused and one of 64
    // fits.
    if (end > directory.file_length)
        result.problem = directory_problem::directory_past_end;
    else if (end > datafile_max_length)
        result.problem = directory_problem::directory_too_large;
    return result;
}

directory_walk start_directory_walk(int fd, const datafile_directory &directory)
{
    directory_walk walk;
    walk.fd = fd;
    // A negative count gives an empty walk; cast directly, -1 would become an enormous number of
    // entries.
    walk.count = directory.count > 0 ? static_cast<std::uint64_t>(directory.count) : 0;
    return walk;
}

bool next_entry(directory_walk &walk, datafile_entry &entry, directory_result &read)
{
    constexpr std::size_t window_entries = 4096;
    read = directory_result();
    if (walk.next >= walk.count)
        return false;
    // Also true on the first call, when the window is empty and in_window is 0.
    if (walk.in_window == walk.window.size()) {
        // The last window may be shorter: 5000 entries are read as 4096 and then 904.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(window_entries, walk.count - walk.next));
        unsigned char bytes[window_entries * datafile_entry_size];
        const off_t at = static_cast<off_t>(datafile_directory_end(walk.next));
        // Seeks to an absolute place each time, so the caller may move the descriptor's position
        // between calls.
        if (lseek(walk.fd, at, SEEK_SET) < 0) {
            read.problem = directory_problem::read_failed;
            read.error = errno;
            return false;
        }
        io_result got = read_full(walk.fd, bytes, n * datafile_entry_size);
        if (got.failure == io_failure::short_input) {
            // The file shrank since its length was taken.
            read.problem = directory_problem::directory_past_end;
            return false;
        }
        if (got.failure != io_failure::none) {
            read.problem = directory_problem::read_failed;
            read.error = got.error;
            return false;
        }
        walk.window.resize(n);
        decode_datafile_entries(bytes, walk.window);
        walk.in_window = 0;
    }
    entry = walk.window[walk.in_window++];
    ++walk.next;
    return true;
}

bool entry_past_end(const datafile_entry &entry, std::uint64_t file_length)
{
    // Widened before the addition: offset 4294967295 with size 1 gives 4294967296, where 32 bits
    // would wrap to 0. Data that ends exactly at the file's end is not past it.
    return static_cast<std::uint64_t>(entry.offset) + entry.size > file_length;
}
