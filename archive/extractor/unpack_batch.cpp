// SPDX-License-Identifier: MIT
#include "unpack_batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "stop_signal.h"
#include "temp_file.h"

namespace {

// A thread takes this many members at a time: neighbours in the datafile,
// which its own window of the datafile then serves with one read.
constexpr std::size_t members_per_claim = 16;

// At most this many directories are held open by one batch.
constexpr std::size_t batch_directories = 256;

bool plain_ascii(const std::string &name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

enum class batch_step { whole, write_only, publish_only };

// What the threads of one step share. A job starts only below `limit`, the
// index of the first failure found so far.
struct batch_run {
    unpack_batch *batch = nullptr;
    temp_file *files = nullptr; // one per job
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> limit{0};
};

void note_failure(batch_run &run, std::size_t at)
{
    std::size_t seen = run.limit.load();
    while (at < seen && !run.limit.compare_exchange_weak(seen, at)) {
    }
}

unpack_result take_step(batch_run &run, std::size_t at, unpack_source &source, batch_step step)
{
    member_job &job = run.batch->jobs[at];
    temp_file &file = run.files[at];
    if (step != batch_step::publish_only) {
        unpack_result written = write_member(source, job.dir_fd, job.entry, file);
        if (written.problem != unpack_problem::none)
            return written;
        job.stage = member_stage::written;
        if (step == batch_step::write_only)
            return written;
    }
    unpack_result published = publish_member(file, job.dir_fd, job.leaf, source);
    if (published.problem == unpack_problem::none)
        job.stage = member_stage::published;
    discard_temp_file(file);
    return published;
}

// Where the data of the jobs [first, end) ends, when they lie back to back
// in the datafile; else 0.
std::uint64_t claimed_end(const unpack_batch &batch, std::size_t first, std::size_t end)
{
    end = std::min(end, batch.jobs.size());
    if (first >= end)
        return 0;
    std::uint64_t until = static_cast<std::uint64_t>(batch.jobs[first].entry.offset) + batch.jobs[first].entry.size;
    for (std::size_t at = first + 1; at < end; ++at) {
        const datafile_entry &entry = batch.jobs[at].entry;
        if (entry.offset != until)
            return 0;
        until += entry.size;
    }
    return until;
}

// One thread's share: members claimed a few at a time until none is left,
// one has failed before them or a stop signal has come.
void take_members(batch_run &run, const unpack_source &datafile, batch_step step)
{
    unpack_source source;
    source.fd = datafile.fd;
    source.device = datafile.device;
    source.inode = datafile.inode;
    source.may_have_holes = datafile.may_have_holes;
    const std::size_t count = run.batch->jobs.size();
    for (;;) {
        const std::size_t first = run.next.fetch_add(members_per_claim);
        source.window_until = claimed_end(*run.batch, first, first + members_per_claim);
        for (std::size_t at = first; at < first + members_per_claim; ++at) {
            if (at >= count || at >= run.limit.load() || stop_signal() != 0)
                return;
            unpack_result result = take_step(run, at, source, step);
            if (result.problem != unpack_problem::none) {
                run.batch->jobs[at].result = result;
                note_failure(run, at);
                return;
            }
        }
    }
}

void run_step(batch_run &run, const unpack_source &datafile, unsigned threads, batch_step step)
{
    run.next.store(0);
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads);
        for (unsigned i = 1; i < threads; ++i)
            helpers.emplace_back(take_members, std::ref(run), std::cref(datafile), step);
    } catch (const std::exception &) {
        // Fewer threads than asked for still do the whole batch.
    }
    take_members(run, datafile, step);
    for (std::thread &helper : helpers)
        helper.join();
}

// Syncs each file system that the batch's jobs below `limit` are written in;
// a failure counts as the first such job's.
void sync_file_systems(batch_run &run)
{
    std::set<dev_t> synced;
    const std::size_t limit = run.limit.load();
    for (std::size_t at = 0; at < limit; ++at) {
        member_job &job = run.batch->jobs[at];
        if (!synced.insert(job.device).second)
            continue;
        owned_fd dir(openat(job.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.fd < 0 || syncfs(dir.fd) != 0) {
            job.result.problem = unpack_problem::write_failed;
            job.result.error = errno;
            note_failure(run, at);
            return;
        }
    }
}

} // namespace

unsigned unpack_thread_count()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    // Four threads beat two on two processors too, by a quarter on tmpfs and
    // ext4: a thread that waits for the directory's lock or the journal
    // leaves its processor to another. On one processor, or with more than
    // four threads, nothing was gained.
    return processors >= 2 ? 4 : 1;
}

namespace {

// Members a batch holds at most. A durable batch keeps a descriptor open for
// each job until its data is on disk, beside its directories and a few of
// the program's own, within the process's limit.
std::size_t batch_capacity(const unpack_batch &batch)
{
    if (!batch.durable)
        return 1024;
    struct rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 512;
    const rlim_t spare = batch_directories + 32;
    return files.rlim_cur > spare + 1 ? std::min<std::size_t>(512, files.rlim_cur - spare) : 1;
}

// The identity of the directory at `dir_fd`: the target's is looked up once
// a batch.
bool directory_identity(unpack_batch &batch, int dir_fd, bool is_target, std::pair<dev_t, ino_t> &identity)
{
    if (!is_target || !batch.target_known) {
        struct stat status;
        if (fstatat(dir_fd, ".", &status, 0) != 0)
            return false;
        identity = std::make_pair(status.st_dev, status.st_ino);
        if (!is_target)
            return true;
        batch.target_known = true;
        batch.target_device = status.st_dev;
        batch.target_inode = status.st_ino;
    }
    identity = std::make_pair(batch.target_device, batch.target_inode);
    return true;
}

} // namespace

batch_admission add_to_batch(unpack_batch &batch, int target_fd, std::uint64_t index, const datafile_entry &entry,
                             const std::string &name, bool make_directories, unpack_result &refusal)
{
    const bool first = batch.jobs.empty();
    // A name beyond ASCII may be the same file as another under a file
    // system's folding of case or its normalisation: it goes alone.
    const bool alone = !plain_ascii(name);
    if (!first && (batch.closed || alone || batch.jobs.size() >= batch_capacity(batch)))
        return batch_admission::later;
    owned_fd parent(-1);
    int dir_fd = target_fd;
    std::string leaf;
    // Only into an empty batch are directories made, or a name refused:
    // the members before it may yet make its way or block it.
    unpack_result opened = open_member_directory(target_fd, name, first && make_directories, parent, dir_fd, leaf);
    if (opened.problem != unpack_problem::none) {
        refusal = opened;
        return first ? batch_admission::refused : batch_admission::later;
    }
    std::pair<dev_t, ino_t> directory;
    if (!directory_identity(batch, dir_fd, parent.fd < 0, directory)) {
        refusal.problem = unpack_problem::open_failed;
        refusal.error = errno;
        return first ? batch_admission::refused : batch_admission::later;
    }
    const auto reached = std::make_tuple(directory.first, directory.second, ascii_lower(leaf));
    if (batch.reached.count(reached) != 0)
        return batch_admission::later;
    if (parent.fd >= 0) {
        auto held = batch.directories.find(directory);
        if (held == batch.directories.end()) {
            if (!first && batch.directories.size() >= batch_directories)
                return batch_admission::later;
            held = batch.directories.try_emplace(directory, parent.fd).first;
            parent.fd = -1;
        }
        dir_fd = held->second.fd;
    }
    member_job job;
    job.index = index;
    job.entry = entry;
    job.name = name;
    job.dir_fd = dir_fd;
    job.device = directory.first;
    job.leaf = leaf;
    batch.jobs.push_back(job);
    batch.reached.insert(reached);
    batch.closed = alone;
    return batch_admission::added;
}

void run_batch(unpack_batch &batch, const unpack_source &datafile, unsigned threads)
{
    const std::size_t count = batch.jobs.size();
    // A thread for every few claims; a short batch is written by the caller.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, count / 16)));
    std::unique_ptr<temp_file[]> files(new temp_file[count]);
    batch_run run;
    run.batch = &batch;
    run.files = files.get();
    run.limit.store(count);
    if (!batch.durable) {
        run_step(run, datafile, threads, batch_step::whole);
        return;
    }
    run_step(run, datafile, threads, batch_step::write_only);
    if (stop_signal() != 0)
        return;
    sync_file_systems(run);
    run_step(run, datafile, threads, batch_step::publish_only);
    if (stop_signal() == 0)
        sync_file_systems(run);
}

void clear_batch(unpack_batch &batch)
{
    batch.jobs.clear();
    batch.directories.clear();
    batch.reached.clear();
    batch.closed = false;
    batch.target_known = false;
}
