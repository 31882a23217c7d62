// SPDX-License-Identifier: MIT
#include "datafile_reader.h"

#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <unistd.h>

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

directory_result read_datafile_entries(int fd, datafile_directory &directory)
{
    directory_result result;
    directory.entries.clear();
    if (directory.count <= 0)
        return result;
    std::uint64_t count = static_cast<std::uint64_t>(directory.count);
    // Checked before anything is allocated, so that the count alone cannot
    // ask for more memory than the file itself holds.
    if (datafile_directory_end(count) > directory.file_length) {
        result.problem = directory_problem::directory_past_end;
        return result;
    }
    if (datafile_directory_end(count) > datafile_max_length) {
        result.problem = directory_problem::directory_too_large;
        return result;
    }
    try {
        if (count > directory.entries.max_size())
            throw std::length_error("directory");
        directory.entries.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        result.problem = directory_problem::out_of_memory;
        return result;
    } catch (const std::length_error &) {
        result.problem = directory_problem::out_of_memory;
        return result;
    }
    if (lseek(fd, static_cast<off_t>(datafile_header_size), SEEK_SET) < 0) {
        result.problem = directory_problem::read_failed;
        result.error = errno;
        return result;
    }

    // Read through a fixed-size window so that the raw bytes never cost as
    // much again as the decoded directory.
    constexpr std::size_t window_entries = 4096;
    std::vector<unsigned char> window(window_entries * datafile_entry_size);
    std::vector<datafile_entry> decoded;
    for (std::size_t first = 0; first < directory.entries.size(); first += window_entries) {
        std::size_t n = std::min(window_entries, directory.entries.size() - first);
        io_result read = read_full(fd, window.data(), n * datafile_entry_size);
        if (read.failure == io_failure::short_input) {
            // The file shrank since its length was taken.
            result.problem = directory_problem::directory_past_end;
            return result;
        }
        if (read.failure != io_failure::none) {
            result.problem = directory_problem::read_failed;
            result.error = read.error;
            return result;
        }
        decoded.resize(n);
        decode_datafile_entries(window.data(), decoded);
        std::copy(decoded.begin(), decoded.end(), directory.entries.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return result;
}

long find_entry_past_end(const datafile_directory &directory)
{
    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
        const datafile_entry &entry = directory.entries[i];
        if (static_cast<std::uint64_t>(entry.offset) + entry.size > directory.file_length)
            return static_cast<long>(i);
    }
    return -1;
}
