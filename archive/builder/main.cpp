// SPDX-License-Identifier: MIT
// boingle-archive: packs the files named after "-o PATH" into the datafile
// PATH. The first pass checks every member and lays out the directory without
// touching the disk; the second writes the count, the directory and the
// members' contents.
#include "datafile.h"
#include "file_io.h"
#include "pack.h"
#include "report.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool report_pack_problem(const pack_result &packed, const char *member, std::uint32_t size,
                         const std::string &datafile_path)
{
    switch (packed.problem) {
    case pack_problem::none:
        return false;
    case pack_problem::open_failed:
        report_failure("opening file: %s\n", std::strerror(packed.error));
        break;
    case pack_problem::not_regular:
        report_failure("%s is not a regular file\n", member);
        break;
    case pack_problem::copy_failed:
        if (packed.copy.failure == io_failure::short_input)
            report_failure("reading %s: file ended after %" PRIu64 " of its %" PRIu32 " bytes\n", member,
                           packed.copy.done, size);
        else if (packed.copy.failure == io_failure::read)
            report_failure("reading %s: %s\n", member, std::strerror(packed.copy.error));
        else
            report_failure("writing packfile %s: %s\n", datafile_path.c_str(), std::strerror(packed.copy.error));
        break;
    case pack_problem::close_failed:
        report_failure("closing %s: %s\n", member, std::strerror(packed.error));
        break;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int option = find_output_option(argc, argv);
    if (option == 0 || option + 1 >= argc) {
        std::printf("You must specify output filename with -o\n");
        return 1;
    }
    const std::string datafile_path = argv[option + 1];
    char **members = argv + option + 2;
    const int count = argc - option - 2;
    if (count == 0) {
        std::printf("You must specify some files to pack, duh\n");
        return 1;
    }
    std::printf("%u files to pack\n", static_cast<unsigned>(count));

    std::vector<datafile_entry> directory;
    try {
        directory.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        report_failure("out of memory for the directory of %s\n", datafile_path.c_str());
        return 1;
    }
    // The datafile is truncated when it is opened, so a member that is the
    // datafile itself would be lost.
    struct stat datafile_status;
    const bool datafile_exists = stat(datafile_path.c_str(), &datafile_status) == 0;
    std::uint64_t position = datafile_directory_end(static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        member_check check = check_member(members[i], position, directory[static_cast<std::size_t>(i)]);
        switch (check.problem) {
        case member_problem::none:
            if (datafile_exists && check.device == datafile_status.st_dev && check.inode == datafile_status.st_ino) {
                report_failure("%s is the packfile itself\n", members[i]);
                return 1;
            }
            continue;
        case member_problem::not_accessible:
            report_failure("%s is not accessible: %s\n", members[i], std::strerror(check.error));
            return 1;
        case member_problem::name_too_long:
            report_failure("filename %s is longer than 12 chars\n", members[i]);
            return 1;
        case member_problem::not_regular:
            report_failure("%s is not a regular file\n", members[i]);
            return 1;
        case member_problem::too_large:
            report_failure("%s would end the packfile past 4294967295 bytes\n", members[i]);
            return 1;
        }
    }

    // Truncated, so that a datafile written over a longer file holds no stale tail.
    owned_fd datafile(open(datafile_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (datafile.fd < 0) {
        report_failure("opening packfile: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("Opened %s\n", datafile_path.c_str());

    std::vector<unsigned char> head = encode_datafile_directory(directory);
    io_result written = write_full(datafile.fd, head.data(), head.size());
    if (written.failure != io_failure::none) {
        report_failure("writing packfile %s: %s\n", datafile_path.c_str(), std::strerror(written.error));
        return 1;
    }

    for (int i = 0; i < count; ++i) {
        std::printf("adding %s ", members[i]);
        const std::uint32_t size = directory[static_cast<std::size_t>(i)].size;
        pack_result packed = pack_member(members[i], size, datafile.fd);
        if (report_pack_problem(packed, members[i], size, datafile_path))
            return 1;
        std::printf(" OK\n");
    }

    int closed = close_file(datafile);
    if (closed != 0) {
        report_failure("closing packfile %s: %s\n", datafile_path.c_str(), std::strerror(closed));
        return 1;
    }
    return 0;
}
