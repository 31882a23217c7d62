// SPDX-License-Identifier: MIT
// boingle-archive: packs the files named after "-o PATH" (and those of a -T
// name list) into the datafile PATH. The first pass checks every member and
// lays out the directory without writing anything; the second writes the
// count, the directory and the members' contents to a new file beside PATH,
// which replaces PATH only once it is complete and on disk and everything
// printed has been written out, so a failed run leaves any old datafile as it
// was. The new file takes the old one's owner and permissions.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "datafile.h"
#include "file_io.h"
#include "pack.h"
#include "pack_options.h"
#include "progress_line.h"
#include "replacement_file.h"
#include "report.h"
#include "standard_streams.h"
#include "stop_signal.h"
#include "terminal_escape.h"

namespace {

const char usage[] = "Usage: boingle-archive [-C DIR] [-T FILE] [IGNORED...] -o DATAFILE [--] MEMBER...\n"
                     "       boingle-archive [-C DIR] -T FILE [IGNORED...] -o DATAFILE [--] [MEMBER...]\n"
                     "Pack the MEMBER files, each under its path of at most 12 bytes as typed,\n"
                     "into the datafile DATAFILE. Every argument after DATAFILE is a member.\n"
                     "  -o DATAFILE, -oDATAFILE  the datafile to write (\"-\": standard output)\n"
                     "  -C DIR   read the members beneath the directory DIR\n"
                     "  -T FILE  pack first the members named in FILE (\"-\": standard input),\n"
                     "           one a line, escaped as boingle-extract -n prints them\n"
                     "  --help     print this text;  --version  print the release\n";

// Reports a command line that the options refuse; false when there was none.
bool report_options_problem(const pack_options &options)
{
    const std::string shown = escaped_name(options.bad);
    switch (options.problem) {
    case pack_options_problem::none:
        return false;
    case pack_options_problem::unknown_option:
        report_usage_error("boingle-archive", usage, "%s: unknown option", shown.c_str());
        break;
    case pack_options_problem::missing_value:
        report_usage_error("boingle-archive", usage, "%s: needs a value before -o", shown.c_str());
        break;
    }
    return true;
}

// Reports a failed name list; false when there was none.
bool report_name_list_problem(const name_list_result &read, const char *path)
{
    const std::string shown = escaped_name(path);
    switch (read.problem) {
    case name_list_problem::none:
        return false;
    case name_list_problem::interrupted: // the stop status tells
        return true;
    case name_list_problem::open_failed:
        report_failure("boingle-archive: %s: cannot open the name list: %s\n", shown.c_str(),
                       std::strerror(read.error));
        break;
    case name_list_problem::read_failed:
        report_failure("boingle-archive: %s: cannot read the name list: %s\n", shown.c_str(),
                       std::strerror(read.error));
        break;
    case name_list_problem::bad_line:
        report_failure("boingle-archive: %s: name list line %llu holds a bad escape or a NUL byte\n", shown.c_str(),
                       read.line);
        break;
    case name_list_problem::empty_line:
        report_failure("boingle-archive: %s: name list line %llu is empty, and no member has an empty name\n",
                       shown.c_str(), read.line);
        break;
    case name_list_problem::name_too_long:
        report_failure("boingle-archive: %s: name list line %llu holds a name longer than 12 chars\n", shown.c_str(),
                       read.line);
        break;
    case name_list_problem::too_many:
        report_failure("boingle-archive: %s: name list line %llu is one name more than a datafile holds\n",
                       shown.c_str(), read.line);
        break;
    case name_list_problem::out_of_memory:
        report_failure("boingle-archive: %s: out of memory for the name list\n", shown.c_str());
        break;
    }
    return true;
}

// Reports a failed first-pass check; false when the member passed.
bool report_member_problem(const member_check &check, const char *member)
{
    const std::string name = escaped_name(member);
    switch (check.problem) {
    case member_problem::none:
        return false;
    case member_problem::not_accessible:
        report_failure("%s is not accessible: %s\n", name.c_str(), std::strerror(check.error));
        break;
    case member_problem::name_too_long:
        report_failure("filename %s is longer than 12 chars\n", name.c_str());
        break;
    case member_problem::not_regular:
        report_failure("boingle-archive: %s: not a regular file\n", name.c_str());
        break;
    case member_problem::name_escapes:
        report_failure("boingle-archive: %s: cannot be stored: the name leads outside the current directory\n",
                       name.c_str());
        break;
    case member_problem::not_readable:
        report_failure("boingle-archive: %s: not readable: %s\n", name.c_str(), std::strerror(check.error));
        break;
    case member_problem::too_large:
        report_failure("boingle-archive: %s: would end the packfile past 4294967295 bytes\n", name.c_str());
        break;
    }
    return true;
}

bool report_pack_problem(const pack_result &packed, const char *member, std::uint32_t size,
                         const std::string &datafile_path)
{
    const std::string name = escaped_name(member);
    switch (packed.problem) {
    case pack_problem::none:
    case pack_problem::interrupted:
        return packed.problem != pack_problem::none;
    case pack_problem::open_failed:
        report_failure("opening file: %s\n", std::strerror(packed.error));
        break;
    case pack_problem::read_failed:
        report_failure("boingle-archive: %s: cannot read: %s\n", name.c_str(), std::strerror(packed.error));
        break;
    case pack_problem::write_failed:
        report_failure("boingle-archive: %s: cannot write the packfile: %s\n", escaped_name(datafile_path).c_str(),
                       std::strerror(packed.error));
        break;
    case pack_problem::shrank:
        report_failure("boingle-archive: %s: file ended after %" PRIu64 " of its %" PRIu32 " bytes\n", name.c_str(),
                       packed.done, size);
        break;
    case pack_problem::grew:
        report_failure("boingle-archive: %s: grew while it was packed\n", name.c_str());
        break;
    case pack_problem::close_failed:
        report_failure("boingle-archive: %s: cannot close: %s\n", name.c_str(), std::strerror(packed.error));
        break;
    }
    return true;
}

// What the first pass finds: the directory, and of each member whether it
// may have holes; the datafile as it stands; and which file the -T list is.
struct pack_plan {
    std::vector<datafile_entry> directory;
    std::vector<bool> may_have_holes;
    bool datafile_exists = false;
    struct stat datafile_status {};
    bool to_standard_output = false; // the datafile is "-"
    bool has_list = false;
    dev_t list_device = 0;
    ino_t list_inode = 0;
};

// The member names: those of the -T list, then the arguments after the
// datafile. False, after saying why, when there are none to pack.
bool gather_members(const pack_options &options, std::vector<std::string> &members, pack_plan &plan)
{
    if (options.name_list) {
        const name_list_result read = read_name_list(options.name_list, members);
        if (report_name_list_problem(read, options.name_list))
            return false;
        plan.has_list = true;
        plan.list_device = read.device;
        plan.list_inode = read.inode;
    }
    members.insert(members.end(), options.members.begin(), options.members.end());
    if (members.empty()) {
        report_progress("You must specify some files to pack, duh\n");
        return false;
    }
    return true;
}

// The first pass: checks every member and lays out the directory, writing
// nothing. False, after saying why, when the datafile cannot be written.
bool check_members(int source_fd, const std::string &datafile_path, const char *name_list,
                   const std::vector<std::string> &members, pack_plan &plan)
{
    try {
        plan.directory.resize(members.size());
        plan.may_have_holes.resize(members.size());
    } catch (const std::bad_alloc &) {
        report_failure("boingle-archive: %s: out of memory for the directory\n", escaped_name(datafile_path).c_str());
        return false;
    }
    plan.datafile_exists = plan.to_standard_output ? fstat(STDOUT_FILENO, &plan.datafile_status) == 0
                                                   : stat(datafile_path.c_str(), &plan.datafile_status) == 0;
    // Standard output may be a pipe or a file; either way its identity
    // tells whether it is a member or the list.
    if (plan.to_standard_output && isatty(STDOUT_FILENO)) {
        report_failure("boingle-archive: -: standard output is a terminal; a datafile is binary\n");
        return false;
    }
    if (plan.datafile_exists && !plan.to_standard_output && !S_ISREG(plan.datafile_status.st_mode)) {
        report_failure("boingle-archive: %s: the packfile is not a regular file\n",
                       escaped_name(datafile_path).c_str());
        return false;
    }
    // Read already, but the run would end with the list replaced by the
    // datafile made from it.
    if (plan.datafile_exists && plan.has_list && plan.list_device == plan.datafile_status.st_dev &&
        plan.list_inode == plan.datafile_status.st_ino) {
        report_failure("boingle-archive: %s: the name list is the packfile itself\n", escaped_name(name_list).c_str());
        return false;
    }
    std::uint64_t position = datafile_directory_end(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const char *member = members[i].c_str();
        member_check check = check_member(source_fd, member, position, plan.directory[i]);
        if (report_member_problem(check, member))
            return false;
        if (plan.datafile_exists && check.device == plan.datafile_status.st_dev &&
            check.inode == plan.datafile_status.st_ino) {
            report_failure("boingle-archive: %s: is the packfile itself\n", escaped_name(member).c_str());
            return false;
        }
        plan.may_have_holes[i] = check.may_have_holes;
    }
    return stop_signal() == 0;
}

// The second pass: the count, the directory and every member's contents,
// into a new file that has no name yet, then on disk.
bool write_datafile(int source_fd, const std::string &datafile_path, const std::vector<std::string> &members,
                    const pack_plan &plan, replacement_file &datafile)
{
    datafile_output output;
    output.fd = STDOUT_FILENO;
    if (!plan.to_standard_output) {
        int created =
            create_replacement(datafile_path, plan.datafile_exists ? &plan.datafile_status : nullptr, 0644, datafile);
        if (created != 0) {
            report_failure("opening packfile: %s\n", std::strerror(created));
            return false;
        }
        output.fd = datafile.file.fd;
    }
    report_progress("Opened %s\n", escaped_name(datafile_path).c_str());
    // With the datafile on standard output, the program's own lines take
    // standard error and show the progress.
    std::uint64_t total = 0;
    for (const datafile_entry &entry : plan.directory)
        total += entry.size;
    if (!plan.to_standard_output)
        start_progress_line("boingle-archive", members.size(), total);
    std::uint64_t done = 0;

    output.pending.reserve(copy_buffer_size + 1);
    pack_result written = append_bytes(output, encode_datafile_directory(plan.directory));
    if (report_pack_problem(written, "", 0, datafile_path))
        return false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const char *member = members[i].c_str();
        const std::uint32_t size = plan.directory[i].size;
        report_progress("adding %s ", escaped_name(member).c_str());
        // Holes are skipped only in a new file of its own: a pipe or an old
        // file on standard output gets the zeros written.
        const bool skip_holes = plan.may_have_holes[i] && !plan.to_standard_output;
        pack_result packed = pack_member(source_fd, member, size, skip_holes, output);
        if (report_pack_problem(packed, member, size, datafile_path))
            return false;
        report_progress(" OK\n");
        if (stop_signal() != 0 || standard_output_failed())
            return false;
        done += size;
        show_progress_line(i + 1, done);
    }
    if (report_pack_problem(flush_datafile(output), "", 0, datafile_path))
        return false;
    // A pipe has nothing to make durable.
    const bool durable = !plan.to_standard_output || S_ISREG(plan.datafile_status.st_mode);
    if (durable && fsync(output.fd) != 0) {
        report_failure("boingle-archive: %s: cannot write the packfile: %s\n", escaped_name(datafile_path).c_str(),
                       std::strerror(errno));
        return false;
    }
    return true;
}

// Gives the complete datafile its name. Everything that can still fail,
// standard output included, fails before the old datafile is replaced; a
// signal during the flush ends the run too.
bool publish_datafile(const std::string &datafile_path, const pack_plan &plan, replacement_file &datafile)
{
    if (!flush_standard_output() || stop_signal() != 0)
        return false;
    if (plan.to_standard_output)
        return true;
    int published = publish_replacement(datafile);
    if (published != 0) {
        report_failure("boingle-archive: %s: cannot write the packfile: %s\n", escaped_name(datafile_path).c_str(),
                       std::strerror(published));
        return false;
    }
    int closed = close_temp_file(datafile.file);
    if (closed != 0) {
        report_failure("boingle-archive: %s: cannot close the packfile: %s\n", escaped_name(datafile_path).c_str(),
                       std::strerror(closed));
        return false;
    }
    return true;
}

int run(int argc, char **argv)
{
    const pack_options options = read_pack_options(argc, argv);
    if (answer_standard_request(options.standard, "boingle-archive", usage))
        return 0;
    if (report_options_problem(options))
        return 1;
    if (options.datafile == nullptr) {
        report_progress("You must specify output filename with -o\n");
        return 1;
    }
    const std::string datafile_path = options.datafile;
    std::vector<std::string> members;
    pack_plan plan;
    plan.to_standard_output = datafile_path == "-";
    // The datafile's bytes take standard output; the progress goes to
    // standard error instead.
    if (plan.to_standard_output)
        send_progress_to_standard_error();
    // A member's size is known before its bytes are read, which standard
    // input cannot promise; a file of that name follows "--".
    if (options.standard_input_member) {
        report_failure("boingle-archive: -: standard input cannot be a member; a file of that name goes after --\n");
        return 1;
    }
    if (options.source_dir && std::strcmp(options.source_dir, "-") == 0) {
        report_failure("boingle-archive: -: a directory cannot be standard input; one of that name is ./-\n");
        return 1;
    }
    if (!gather_members(options, members, plan))
        return 1;
    owned_fd source(options.source_dir ? open(options.source_dir, O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD);
    if (options.source_dir && source.fd < 0) {
        report_failure("boingle-archive: %s: cannot open the directory: %s\n", escaped_name(options.source_dir).c_str(),
                       std::strerror(errno));
        return 1;
    }
    report_progress("%u files to pack\n", static_cast<unsigned>(members.size()));

    if (!check_members(source.fd, datafile_path, options.name_list, members, plan))
        return 1;
    replacement_file datafile;
    if (!write_datafile(source.fd, datafile_path, members, plan, datafile))
        return 1;
    return publish_datafile(datafile_path, plan, datafile) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return run_archive_tool(argc, argv, run);
}
