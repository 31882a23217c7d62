// SPDX-License-Identifier: MIT
// boingle-extract: lists a datafile's directory, then writes every member out
// (or those named) under its stored name in the current directory (or the -C
// directory). The header and every entry are checked against the file's
// length before anything is extracted; the directory is read a window at a
// time, twice.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile.h"
#include "datafile_reader.h"
#include "extract_options.h"
#include "file_io.h"
#include "progress_line.h"
#include "report.h"
#include "standard_streams.h"
#include "stop_signal.h"
#include "terminal_escape.h"
#include "unpack.h"
#include "unpack_batch.h"

namespace {

const char usage[] = "Usage: boingle-extract [-t | -n | --tsv] [-d] [-C DIR] [--sync] [--] DATAFILE [MEMBER...]\n"
                     "List the datafile DATAFILE and write every member out in the current directory,\n"
                     "or only the MEMBERs named. DATAFILE \"-\" is standard input (a file, not a pipe).\n"
                     "Options may also follow DATAFILE; -- ends them.\n"
                     "  -t         list only; write nothing\n"
                     "  -n         print only the stored names, one a line; write nothing\n"
                     "  --tsv      print only index, size and name, tab-separated, one member a line\n"
                     "  -d         create the directories that the members need\n"
                     "  -C DIR     write the members beneath the directory DIR instead\n"
                     "  --sync     make each member's data durable before it gets its name\n"
                     "  --help     print this text;  --version  print the release\n";

// From this many entries on, members are written side by side.
constexpr int32_t side_by_side_members = 32;

// Reports a command line that the options refuse; false when there was none.
bool report_options_problem(const extract_options &options)
{
    const std::string shown = escaped_name(options.bad);
    switch (options.problem) {
    case options_problem::none:
        return false;
    case options_problem::unknown_option:
        report_usage_error("boingle-extract", usage, "%s: unknown option", shown.c_str());
        break;
    case options_problem::missing_value:
        report_usage_error("boingle-extract", usage, "%s: needs a directory", shown.c_str());
        break;
    }
    return true;
}

// The members named on the command line, each with whether the datafile
// holds it.
using member_selection = std::map<std::string, bool>;

// Reports a failed header or directory read; false when there was none.
bool report_directory_problem(const directory_result &read, const char *path, int32_t count)
{
    const std::string shown = escaped_name(path);
    switch (read.problem) {
    case directory_problem::none:
        return false;
    case directory_problem::read_failed:
        report_failure("boingle-extract: %s: cannot read the datafile: %s\n", shown.c_str(), std::strerror(read.error));
        break;
    case directory_problem::short_header:
        report_failure("boingle-extract: %s: damaged datafile: shorter than its 4-byte header\n", shown.c_str());
        break;
    case directory_problem::directory_past_end:
        report_failure("boingle-extract: %s: damaged datafile: directory of %d entries runs past the end of the file\n",
                       shown.c_str(), count);
        break;
    case directory_problem::directory_too_large:
        report_failure("boingle-extract: %s: damaged datafile: directory of %d entries reaches past 4294967295 bytes\n",
                       shown.c_str(), count);
        break;
    }
    return true;
}

// `target` is the -C directory, or null for the current one.
bool report_unpack_problem(const unpack_result &unpacked, const char *path, const char *target, std::uint64_t index,
                           const std::string &name)
{
    const std::string where = target ? escaped_name(target) : "the current directory";
    const std::string shown = escaped_name(name);
    switch (unpacked.problem) {
    case unpack_problem::none:
    case unpack_problem::interrupted:
        return unpacked.problem != unpack_problem::none;
    case unpack_problem::empty_name:
        report_failure("boingle-extract: entry %02llu: refused: its stored name is empty\n",
                       static_cast<unsigned long long>(index));
        break;
    case unpack_problem::escapes:
        report_failure("boingle-extract: %s: refused: the name leads outside %s\n", shown.c_str(), where.c_str());
        break;
    case unpack_problem::through_link:
        report_failure("boingle-extract: %s: refused: a symbolic link on its path leads outside %s\n", shown.c_str(),
                       where.c_str());
        break;
    case unpack_problem::open_failed:
        report_failure("cant open file: %s\n", std::strerror(unpacked.error));
        break;
    case unpack_problem::no_directory:
        report_failure("cant open file: %s\nboingle-extract: %s: its directory does not exist; -d creates it\n",
                       std::strerror(unpacked.error), shown.c_str());
        break;
    case unpack_problem::is_datafile:
        report_failure("boingle-extract: %s: refused: it would overwrite the datafile\n", shown.c_str());
        break;
    case unpack_problem::read_failed:
        report_failure("boingle-extract: %s: cannot read the datafile: %s\n", escaped_name(path).c_str(),
                       std::strerror(unpacked.error));
        break;
    case unpack_problem::datafile_ended:
        report_failure("boingle-extract: %s: the datafile ended inside %s\n", escaped_name(path).c_str(),
                       shown.c_str());
        break;
    case unpack_problem::write_failed:
        report_failure("boingle-extract: %s: cannot write: %s\n", shown.c_str(), std::strerror(unpacked.error));
        break;
    case unpack_problem::close_failed:
        report_failure("boingle-extract: %s: cannot close: %s\n", shown.c_str(), std::strerror(unpacked.error));
        break;
    }
    return true;
}

// What the extraction is to write, for the progress line.
struct extract_totals {
    std::uint64_t members = 0;
    std::uint64_t bytes = 0;
};

// How a listing shows an entry.
enum class listing_style { full, names, tsv };

listing_style chosen_listing(const extract_options &options)
{
    return options.tsv ? listing_style::tsv : options.names_only ? listing_style::names : listing_style::full;
}

// Prints the listing line of every entry as `style` shows it and marks the
// selected members it finds. False, after saying why, when the listing fails
// or an entry's data runs past the end of the file.
bool list_directory(const datafile_directory &directory, int fd, const char *path, listing_style style,
                    member_selection &selection, extract_totals &totals)
{
    directory_walk walk = start_directory_walk(fd, directory);
    std::uint64_t damaged = walk.count; // the first entry past the end
    std::string damaged_name;
    datafile_entry entry;
    directory_result read;
    while (next_entry(walk, entry, read)) {
        const std::uint64_t index = walk.next - 1;
        const std::string name = stored_name(entry);
        // Escaped, a name holds no tab or line feed of its own.
        if (style == listing_style::names)
            report_progress("%s\n", escaped_name(name).c_str());
        else if (style == listing_style::tsv)
            report_progress("%llu\t%u\t%s\n", static_cast<unsigned long long>(index), static_cast<unsigned>(entry.size),
                            escaped_name(name).c_str());
        else
            report_progress("%02llu:\t%s (%u bytes)\n", static_cast<unsigned long long>(index),
                            escaped_name(name).c_str(), static_cast<unsigned>(entry.size));
        auto selected = selection.find(name);
        if (selected != selection.end())
            selected->second = true;
        if (selection.empty() || selected != selection.end()) {
            ++totals.members;
            totals.bytes += entry.size;
        }
        if (damaged == walk.count && entry_past_end(entry, directory.file_length)) {
            damaged = index;
            damaged_name = name;
        }
        if (stop_signal() != 0 || standard_output_failed())
            return false;
    }
    if (report_directory_problem(read, path, directory.count))
        return false;
    if (damaged < walk.count) {
        report_failure("boingle-extract: %s: damaged datafile: entry %02llu (%s) runs past the end of the file\n",
                       escaped_name(path).c_str(), static_cast<unsigned long long>(damaged),
                       escaped_name(damaged_name).c_str());
        return false;
    }
    return true;
}

// Writes every member, or only the selected ones when there are any.
bool extract_directory(const datafile_directory &directory, unpack_source &source, int target_fd, const char *path,
                       const extract_options &options, const member_selection &selection)
{
    directory_walk walk = start_directory_walk(source.fd, directory);
    datafile_entry entry;
    directory_result read;
    extract_totals done;
    while (next_entry(walk, entry, read)) {
        const std::string name = stored_name(entry);
        if (!selection.empty() && selection.count(name) == 0)
            continue;
        report_progress("Extracting %s ", escaped_name(name).c_str());
        // The line goes out before its member is written, so that standard
        // output lost at any line stops the run before that line's member.
        if (!flush_standard_output())
            return false;
        if (report_unpack_problem(extract_member(source, target_fd, entry, name, options.make_directories), path,
                                  options.target, walk.next - 1, name))
            return false;
        report_progress("OK\n");
        if (stop_signal() != 0 || standard_output_failed())
            return false;
        ++done.members;
        done.bytes += entry.size;
        show_progress_line(done.members, done.bytes);
    }
    return !report_directory_problem(read, path, directory.count);
}

// Prints the lines of a batch's members in the datafile's order, and the
// report of the first that failed; false when the run ends there.
bool report_batch(const unpack_batch &batch, const char *path, const extract_options &options, extract_totals &done)
{
    for (const member_job &job : batch.jobs) {
        if (job.result.problem == unpack_problem::none && job.stage != member_stage::published)
            return false; // stopped before it
        report_progress("Extracting %s ", escaped_name(job.name).c_str());
        if (report_unpack_problem(job.result, path, options.target, job.index, job.name))
            return false;
        report_progress("OK\n");
        if (standard_output_failed())
            return false;
        ++done.members;
        done.bytes += job.entry.size;
    }
    show_progress_line(done.members, done.bytes);
    return stop_signal() == 0;
}

// Writes every member, or only the selected ones, a batch at a time with
// `threads` threads.
bool extract_in_batches(const datafile_directory &directory, const unpack_source &source, int target_fd,
                        const char *path, const extract_options &options, const member_selection &selection,
                        unsigned threads)
{
    directory_walk walk = start_directory_walk(source.fd, directory);
    datafile_entry entry;
    directory_result read;
    unpack_batch batch;
    batch.durable = options.durable;
    extract_totals done;
    bool have = next_entry(walk, entry, read);
    while (have) {
        unpack_result refusal;
        batch_admission admitted = batch_admission::added;
        while (have) {
            const std::string name = stored_name(entry);
            if (selection.empty() || selection.count(name) != 0) {
                admitted =
                    add_to_batch(batch, target_fd, walk.next - 1, entry, name, options.make_directories, refusal);
                if (admitted != batch_admission::added)
                    break;
            }
            have = next_entry(walk, entry, read);
        }
        // What is printed so far goes out before the batch is written, so
        // that standard output lost stops the run before the next batch.
        if (!flush_standard_output())
            return false;
        run_batch(batch, source, threads);
        if (!report_batch(batch, path, options, done))
            return false;
        if (admitted == batch_admission::refused) {
            const std::string name = stored_name(entry);
            report_progress("Extracting %s ", escaped_name(name).c_str());
            report_unpack_problem(refusal, path, options.target, walk.next - 1, name);
            return false;
        }
        clear_batch(batch);
    }
    return !report_directory_problem(read, path, directory.count);
}

// Names each selected member that the datafile lacks; false when there is one.
bool report_missing_members(const extract_options &options, const member_selection &selection)
{
    bool all_found = true;
    for (const char *member : options.members) {
        if (selection.at(member))
            continue;
        report_failure("boingle-extract: %s: not found in datafile\n", escaped_name(member).c_str());
        all_found = false;
    }
    return all_found;
}

// Opens the datafile for the run; false, after saying why, when it cannot be.
bool open_datafile(const char *path, owned_fd &datafile, unpack_source &source)
{
    // Non-blocking, so that a FIFO fails at the first seek instead of waiting
    // for a writer; a regular file is unaffected.
    const bool standard_input = std::strcmp(path, "-") == 0;
    datafile.fd = standard_input ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                 : open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (datafile.fd < 0 || fstat(datafile.fd, &status) != 0) {
        report_failure("open datafile: %s\n", std::strerror(errno));
        return false;
    }
    // Its members are read by their offsets, which a pipe cannot give.
    if (standard_input && !S_ISREG(status.st_mode)) {
        report_failure("boingle-extract: -: standard input is not a regular file; the datafile is read by offset\n");
        return false;
    }
    source.fd = datafile.fd;
    source.device = status.st_dev;
    source.inode = status.st_ino;
    source.may_have_holes = file_may_have_holes(status);
    return true;
}

int run(int argc, char **argv)
{
    const extract_options options = read_extract_options(argc, argv);
    if (answer_standard_request(options.standard, "boingle-extract", usage))
        return 0;
    if (report_options_problem(options))
        return 1;
    if (options.datafile == nullptr) {
        report_progress("dumbass, specify filename to unpack\n");
        return 1;
    }
    const char *path = options.datafile;
    owned_fd datafile(-1);
    unpack_source source;
    if (!open_datafile(path, datafile, source))
        return 1;
    if (options.target && std::strcmp(options.target, "-") == 0) {
        report_failure("boingle-extract: -: a directory cannot be standard output; one of that name is ./-\n");
        return 1;
    }
    owned_fd target(options.target ? open(options.target, O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD);
    if (options.target && target.fd < 0) {
        report_failure("boingle-extract: %s: cannot open the directory: %s\n", escaped_name(options.target).c_str(),
                       std::strerror(errno));
        return 1;
    }
    member_selection selection;
    for (const char *member : options.members)
        selection[member] = false;

    datafile_directory directory;
    if (report_directory_problem(read_datafile_header(datafile.fd, directory), path, 0))
        return 1;
    const listing_style style = chosen_listing(options);
    if (style == listing_style::full)
        report_progress("%d entries in datafile\n", directory.count);
    if (report_directory_problem(check_datafile_directory(directory), path, directory.count))
        return 1;
    if (style == listing_style::full)
        report_progress("Directory Listing:\n");
    if (directory.count <= 0)
        return report_missing_members(options, selection) ? 0 : 1;
    extract_totals totals;
    if (!list_directory(directory, datafile.fd, path, style, selection, totals))
        return 1;
    start_progress_line("boingle-extract", totals.members, totals.bytes);
    if (!options.list_only && style == listing_style::full) {
        // Side by side only where enough members share the threads' start.
        const unsigned threads = unpack_thread_count();
        const bool batches = options.durable || (threads > 1 && directory.count >= side_by_side_members);
        if (batches ? !extract_in_batches(directory, source, target.fd, path, options, selection, threads)
                    : !extract_directory(directory, source, target.fd, path, options, selection))
            return 1;
    }
    return report_missing_members(options, selection) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return run_archive_tool(argc, argv, run);
}
