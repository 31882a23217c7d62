// SPDX-License-Identifier: MIT
// boingle-extract: lists a datafile's directory, then writes every member out
// under its stored name in the current directory. The header and every entry
// are checked against the file's length before anything is extracted.
#include "datafile.h"
#include "datafile_reader.h"
#include "file_io.h"
#include "report.h"
#include "unpack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

// Reports a failed header or directory read; false when there was none.
bool report_directory_problem(const directory_result &read, const char *path, int32_t count)
{
    switch (read.problem) {
    case directory_problem::none:
        return false;
    case directory_problem::read_failed:
        report_failure("reading datafile %s: %s\n", path, std::strerror(read.error));
        break;
    case directory_problem::short_header:
        report_failure("damaged datafile %s: shorter than its 4-byte header\n", path);
        break;
    case directory_problem::directory_past_end:
        report_failure("damaged datafile %s: directory of %d entries runs past the end of the file\n", path, count);
        break;
    case directory_problem::directory_too_large:
        report_failure("damaged datafile %s: directory of %d entries reaches past 4294967295 bytes\n", path, count);
        break;
    case directory_problem::out_of_memory:
        report_failure("out of memory for the %d directory entries of %s\n", count, path);
        break;
    }
    return true;
}

bool report_unpack_problem(const unpack_result &unpacked, const char *path, std::size_t index,
                           const std::string &name)
{
    switch (unpacked.problem) {
    case unpack_problem::none:
        return false;
    case unpack_problem::empty_name:
        report_failure("refusing to extract entry %02zu: its stored name is empty\n", index);
        break;
    case unpack_problem::escapes:
        report_failure("refusing to extract %s: the name leads outside the current directory\n", name.c_str());
        break;
    case unpack_problem::open_failed:
        report_failure("cant open file: %s\n", std::strerror(unpacked.error));
        break;
    case unpack_problem::is_datafile:
        report_failure("refusing to extract %s: it would overwrite the datafile\n", name.c_str());
        break;
    case unpack_problem::seek_failed:
        report_failure("reading datafile %s: %s\n", path, std::strerror(unpacked.error));
        break;
    case unpack_problem::copy_failed:
        if (unpacked.copy.failure == io_failure::short_input)
            report_failure("reading datafile %s: file ended inside %s\n", path, name.c_str());
        else if (unpacked.copy.failure == io_failure::read)
            report_failure("reading datafile %s: %s\n", path, std::strerror(unpacked.copy.error));
        else
            report_failure("writing %s: %s\n", name.c_str(), std::strerror(unpacked.copy.error));
        break;
    case unpack_problem::close_failed:
        report_failure("closing %s: %s\n", name.c_str(), std::strerror(unpacked.error));
        break;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::printf("dumbass, specify filename to unpack\n");
        return 1;
    }
    const char *path = argv[1];
    // Non-blocking, so that a FIFO fails at the first seek instead of waiting
    // for a writer; a regular file is unaffected.
    owned_fd datafile(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (datafile.fd < 0) {
        report_failure("open datafile: %s\n", std::strerror(errno));
        return 1;
    }

    datafile_directory directory;
    if (report_directory_problem(read_datafile_header(datafile.fd, directory), path, 0))
        return 1;
    std::printf("%d entries in datafile\n", directory.count);
    if (report_directory_problem(read_datafile_entries(datafile.fd, directory), path, directory.count))
        return 1;
    std::printf("Directory Listing:\n");
    if (directory.count <= 0)
        return 0;

    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
        const datafile_entry &entry = directory.entries[i];
        std::printf("%02zu:\t%s (%u bytes)\n", i, stored_name(entry).c_str(), static_cast<unsigned>(entry.size));
    }

    long damaged = find_entry_past_end(directory);
    if (damaged >= 0) {
        report_failure("damaged datafile %s: entry %02ld (%s) runs past the end of the file\n", path, damaged,
                       stored_name(directory.entries[static_cast<std::size_t>(damaged)]).c_str());
        return 1;
    }

    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
        const datafile_entry &entry = directory.entries[i];
        const std::string name = stored_name(entry);
        std::printf("Extracting %s ", name.c_str());
        if (report_unpack_problem(extract_member(datafile.fd, entry, name), path, i, name))
            return 1;
        std::printf("OK\n");
    }
    return 0;
}
