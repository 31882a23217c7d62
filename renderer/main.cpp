// SPDX-License-Identifier: MIT
// reelwright_renderer: renders a project given as an MLT command line through
// an MLT consumer, or saves the command line as a ".inigo" project text.
// Every message goes to standard error.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <framework/mlt.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "boingle_version.h"
#include "command_line.h"
#include "consumer.h"
#include "consumer_run.h"
#include "encoder_calls.h"
#include "input_files.h"
#include "library_messages.h"
#include "mlt_handles.h"
#include "mlt_project.h"
#include "output_writes.h"
#include "phase_watch.h"
#include "project_files.h"
#include "project_text.h"
#include "render_choice.h"
#include "service_files.h"
#include "service_query.h"
#include "standard_streams.h"
#include "stop_signal.h"
#include "terminal_escape.h"
#include "terminal_keys.h"
#include "usage_text.h"
#include "xml_write_errors.h"

// A consumer text names the consumer; none means MLT's default one.
static void report_unmade_consumer(const char *consumer_text)
{
    if (consumer_text != nullptr)
        std::fprintf(stderr, "Cannot make consumer \"%s\"\n",
                     escaped_name(*split_consumer_text(consumer_text).id).c_str());
    else
        std::fputs("Cannot make MLT's default consumer\n", stderr);
}

static void report_unmade_service(const unmade_service &unmade)
{
    const std::string name = escaped_name(unmade.name);
    if (unmade.kind == service_kind::clip)
        std::fprintf(stderr, "Cannot load clip \"%s\"\n", name.c_str());
    else
        std::fprintf(stderr, "Cannot make %s \"%s\"\n", service_kind_name(unmade.kind), name.c_str());
}

// Saved one a line, such an argument would load as two. Returns whether the
// text can be saved; if not, it has said why.
static bool check_savable(const std::vector<const char *> &text)
{
    const char *unsavable = find_unsavable_argument(text);
    if (unsavable == nullptr)
        return true;
    std::fprintf(stderr, "Cannot save argument \"%s\" in a project text: it holds a line feed\n",
                 escaped_name(unsavable).c_str());
    return false;
}

// Writes the project text, with its consumers, to standard output. Returns
// the exit status.
static int print_project(const command_line &line)
{
    if (!check_savable(line.text_with_consumers))
        return 1;
    for (const char *arg : line.text_with_consumers)
        if (std::fputs(arg, stdout) == EOF || std::fputc('\n', stdout) == EOF)
            break;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return 0;
    std::fprintf(stderr, "Cannot write the project text to standard output: %s\n", std::strerror(errno));
    return 1;
}

// MLT takes a directory of modules it cannot read for one without any.
static bool readable_directory(const std::string &name)
{
    DIR *directory = opendir(name.c_str());
    if (directory != nullptr) {
        closedir(directory);
        return true;
    }
    std::fprintf(stderr, "Cannot read MLT module directory %s: %s\n", escaped_name(name).c_str(), std::strerror(errno));
    return false;
}

// "-help" and "-version" answer on standard output; none means a run.
static std::optional<int> answer_standard_option(int argc, char **argv, const command_line &line)
{
    const standard_option standard = find_standard_option(argc, argv);
    switch (standard != standard_option::none ? standard : line.standard) {
    case standard_option::help:
        write_help(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case standard_option::version:
        write_version(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case standard_option::none:
        break;
    }
    return std::nullopt;
}

static int answer_query(mlt_repository repository, const std::optional<std::string> &operand)
{
    std::string failure;
    if (write_query_answer(stdout, repository, operand, failure))
        return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
}

// Checks a build of the project, the first or one made again: every service
// made, every project file read, and some frames. On failure it says why.
static bool check_project(const project_load &loaded, mlt_producer producer)
{
    if (!loaded.unmade.empty()) {
        report_unmade_service(loaded.unmade.front());
        return false;
    }
    if (std::optional<unreadable_file> unread = find_unreadable_file(loaded.project_files)) {
        std::fprintf(stderr, "Cannot read project file %s: %s\n", escaped_name(unread->name).c_str(),
                     unread->reason.c_str());
        return false;
    }
    if (!loaded.empty_project_files.empty()) {
        std::fprintf(stderr, "Project file %s has no frames\n",
                     escaped_name(loaded.empty_project_files.front()).c_str());
        return false;
    }
    if (mlt_producer_get_length(producer) < 1) {
        write_usage(stderr);
        std::fputs("The project has no frames\n", stderr);
        return false;
    }
    return true;
}

// What the run knows of its project once it is loaded.
struct project_facts {
    bool profile_named = false;      // the profile was named, and so is kept
    std::vector<file_identity> read; // every project file and clip file the project reads
    std::string last_document;       // see project_load
};

static void note_read_files(const std::vector<std::string> &names, std::vector<file_identity> &read)
{
    for (const std::string &name : names)
        if (std::optional<file_identity> identity = identity_of(name))
            read.push_back(*identity);
}

// Whether the project reads the named file: one of its project files or
// clips, or any file opened for reading so far.
static bool reads_file(const std::vector<file_identity> &read, const std::string &name)
{
    const std::optional<file_identity> identity = identity_of(name);
    if (!identity)
        return false;
    for (const std::vector<file_identity> &files : {read, opened_inputs()})
        for (const file_identity &file : files)
            if (same_file(file, *identity))
                return true;
    return false;
}

// MLT would load such a project until its stack ran out, or read a device
// until its memory ran out.
static bool check_project_files(const project_files &followed)
{
    if (followed.unreadable) {
        std::fprintf(stderr, "Cannot read project file %s: %s\n", escaped_name(followed.unreadable->name).c_str(),
                     followed.unreadable->reason.c_str());
        return false;
    }
    if (followed.loop.empty())
        return true;
    std::string loop;
    for (const std::string &name : followed.loop)
        loop += (loop.empty() ? "" : " -> ") + escaped_name(name);
    std::fprintf(stderr, "Project file %s loads itself: %s\n", escaped_name(followed.loop.front()).c_str(),
                 loop.c_str());
    return false;
}

static void report_undividable_setting(const profile_setting &zero)
{
    std::fprintf(stderr, "Cannot use consumer setting %s=%d: it must be 1 or more\n", zero.name, zero.value);
}

// MLT makes each frame's sound in one piece: a frame of minutes takes
// longer than any render should, and one of hours overruns MLT's buffers.
constexpr long long longest_frame_seconds = 60;

static bool check_frame_duration(mlt_profile profile)
{
    if (static_cast<long long>(profile->frame_rate_num) * longest_frame_seconds >= profile->frame_rate_den)
        return true;
    std::fprintf(stderr, "Cannot use frame rate %d/%d: a frame may last %lld s at most\n", profile->frame_rate_num,
                 profile->frame_rate_den, longest_frame_seconds);
    return false;
}

// Makes the profile and the project into run, each checked as it is made.
// Returns whether the project can go on; on failure it has said why.
static bool load_project(render_objects &run, project_facts &facts, const command_line &line)
{
    char **args = const_cast<char **>(line.project_args.data());
    const project_files followed = follow_project_files(std::vector<std::string>(args, args + line.project_count));
    if (!check_project_files(followed))
        return false;
    chosen_profile chosen = choose_profile(line.profile_name);
    if (chosen.profile == nullptr) {
        if (chosen.named)
            std::fprintf(stderr, "Cannot load MLT profile %s\n", escaped_name(chosen.name).c_str());
        else
            std::fputs("Cannot make an MLT profile\n", stderr);
        return false;
    }
    if (std::optional<profile_setting> zero = find_undividable_setting(chosen.profile.get())) {
        std::fprintf(stderr, "Cannot use MLT profile %s: its %s is %d, and must be 1 or more\n",
                     escaped_name(chosen.named ? chosen.name : "(MLT's default)").c_str(), zero->name, zero->value);
        return false;
    }
    facts.profile_named = chosen.named;
    run.profile = std::move(chosen.profile);
    // Re-timed by the consumer's settings, the profile is not fitted.
    if (apply_consumer_format(run.profile.get(), line.consumers)) {
        facts.profile_named = true;
        if (std::optional<profile_setting> zero = find_undividable_setting(run.profile.get())) {
            report_undividable_setting(*zero);
            return false;
        }
    }
    if (!check_frame_duration(run.profile.get()))
        return false;

    project_load loaded = make_project(run.profile.get(), args);
    run.producer = std::move(loaded.producer);
    run.services = std::move(loaded.services);
    if (run.producer == nullptr) {
        write_usage(stderr);
        std::fputs("No project could be made from the arguments\n", stderr);
        return false;
    }
    facts.read = followed.files;
    note_read_files(loaded.clip_files, facts.read);
    facts.last_document = loaded.last_document;
    return check_project(loaded, run.producer.get());
}

// Saves the project text in the named file; the consumers asked for are made
// and closed unstarted. Returns the exit status.
static int save_project(render_objects &run, const project_facts &facts, const std::string &name,
                        const command_line &line)
{
    const std::vector<const char *> &text = project_text_holds_consumers(name) ? line.text_with_consumers
                                                                               : line.project_text;
    if (!check_savable(text))
        return 1;
    // Saved there, the project would load itself.
    if (project_reads_its_file(name, text) || reads_file(facts.read, name)) {
        std::fprintf(stderr, "Cannot save the project in %s, which the project reads\n", escaped_name(name).c_str());
        return 1;
    }
    project_file project;
    std::string reason;
    if (!open_project_file(project, name, reason)) {
        std::fprintf(stderr, "Cannot open project file %s: %s\n", escaped_name(name).c_str(), reason.c_str());
        return 1;
    }
    run.consumer = make_requested_consumer(run.profile.get(), line.consumers, run.producer.get());
    return save_project_text(project, text, stderr) ? 0 : 1;
}

// The consumers asked for: those of the command line, else the one that the
// project's MLT XML document names, as MLT's own tool takes it. document
// holds the texts of the latter.
static std::vector<consumer_request> requested_consumers(const command_line &line, const project_facts &facts,
                                                         std::optional<document_consumer> &document)
{
    if (!line.consumers.empty() || facts.last_document.empty())
        return line.consumers;
    document = read_document_consumer(facts.last_document);
    if (!document)
        return {};
    consumer_request request;
    request.text = document->text.c_str();
    for (const std::string &setting : document->settings)
        request.settings.push_back(setting.c_str());
    return {request};
}

// Makes the consumer asked for, else MLT's default one, and settles the
// profile with it. Returns whether there is a consumer to start; on failure
// it has said why.
static bool prepare_consumer(render_objects &run, const project_facts &facts, char **args,
                             const std::vector<consumer_request> &requests)
{
    prefill_made_consumers();
    run.consumer = make_requested_consumer(run.profile.get(), requests, run.producer.get());
    // A consumer that was asked for by name is never swapped for the default.
    const char *consumer_text = last_consumer_text(requests);
    if (run.consumer == nullptr && consumer_text == nullptr)
        run.consumer.reset(make_linked_consumer(run.profile.get(), nullptr, run.producer.get()));
    if (run.consumer == nullptr) {
        report_unmade_consumer(consumer_text);
        return false;
    }
    project_load rebuilt;
    switch (settle_render_profile(run, facts.profile_named, args, requests, rebuilt)) {
    case profile_outcome::rebuilt:
        if (!check_project(rebuilt, run.producer.get()))
            return false;
        break;
    case profile_outcome::undividable:
        report_undividable_setting(*find_undividable_setting(run.profile.get()));
        return false;
    case profile_outcome::no_project:
        std::fputs("No project could be made from the arguments\n", stderr);
        return false;
    case profile_outcome::no_consumer:
        report_unmade_consumer(consumer_text);
        return false;
    case profile_outcome::settled:
        break;
    }
    if (!check_frame_duration(run.profile.get()))
        return false;
    apply_consumer_range(run.consumer.get(), run.producer.get());
    keep_prefill_within(run.consumer.get(), run.producer.get());
    mlt_consumer_connect(run.consumer.get(), MLT_PRODUCER_SERVICE(run.producer.get()));
    return true;
}

static void report_output_read(const std::string &service, const std::string &output)
{
    std::fprintf(stderr, "Consumer \"%s\" cannot write %s, which the project reads\n", service.c_str(),
                 escaped_name(output).c_str());
}

// Refuses a consumer that would write over a file the project reads, by the
// names it was given; the opens refuse the other spellings (input_files.h).
static bool check_outputs(const std::vector<std::string> &outputs, const project_facts &facts, mlt_producer producer,
                          const std::string &service)
{
    std::vector<file_identity> read = facts.read;
    note_read_files(filter_and_transition_files(producer), read);
    // Whatever name the consumer opens them by.
    for (const file_identity &file : read)
        note_input(file);
    for (const std::string &output : outputs) {
        if (!reads_file(read, output))
            continue;
        report_output_read(service, output);
        return false;
    }
    return true;
}

// How a consumer's run ended: how its wait ended and whether MLT's stop of
// it came back, or, with a status, a failure that was reported already.
struct consumer_end {
    wait_end waited;
    bool stopped = true;
    bool held = false; // its thread is held after ffmpeg refused its settings
    std::optional<int> status;
};

// Starts the consumer and waits for it. A consumer that stopped by itself
// before the end, without an error, lost the race of its start after all;
// it starts once more.
static consumer_end run_consumer(const render_objects &run, const command_line &line, consumer_watch &watch,
                                 terminal_keys &keys, const std::string &service, phase_watch &phases)
{
    // A frame record and the terminal's progress line would share one line.
    const bool progress_line = !line.silent && !line.progress && isatty(STDERR_FILENO) != 0;
    const bool frame_records = line.progress && !line.silent;
    const long long limit_ms = line.stall_limit_seconds * 1000LL;
    consumer_end end;
    for (int start = 1;; start++) {
        enter_phase(phases, "starting the consumer");
        const int started = start_consumer(run.consumer.get(), watch);
        leave_phase(phases);
        if (started != 0) {
            std::fprintf(stderr, "Cannot start consumer \"%s\"\n", service.c_str());
            end.stopped = stop_consumer_within(run.consumer.get(), limit_ms);
            end.status = 1;
            return end;
        }
        const int stats_on = mlt_properties_get_int(MLT_CONSUMER_PROPERTIES(run.consumer.get()), "stats_on");
        const wait_messages messages = {stderr, stats_on, progress_line && stats_on == 0, frame_records,
                                        keys.active ? &keys : nullptr};
        end.waited = wait_for_consumer(messages, run.producer.get(), run.consumer.get(), watch, limit_ms);
        // Its thread never comes back, so it cannot be stopped.
        if (encoder_thread_held()) {
            end.held = true;
            end.stopped = false;
            return end;
        }
        if (end.waited.stalled) {
            const render_count reached = count_rendered(run.producer.get(), run.consumer.get(), watch);
            std::fprintf(stderr,
                         "MLT stopped making progress: consumer \"%s\" did nothing for %ld s at frame %lld of %lld\n",
                         service.c_str(), line.stall_limit_seconds, reached.frame, reached.frames);
        }
        end.stopped = stop_consumer_within(run.consumer.get(), limit_ms);
        if (!end.stopped || end.waited.signal != 0 || end.waited.stalled || !stopped_early(watch, run.producer.get()))
            return end;
        if (start == 2) {
            const render_count reached = count_reached(run.producer.get(), watch);
            std::fprintf(stderr, "Consumer \"%s\" stopped by itself at frame %lld of %lld\n", service.c_str(),
                         reached.frame, reached.frames);
            end.status = 1;
            return end;
        }
        rewind_project(run.producer.get());
    }
}

// The name of the file a failed write went to: as the consumer was given it
// when one of its files is that file, else as the system names it.
static std::string failed_file_name(const write_failure &failure, const std::vector<std::string> &outputs)
{
    for (const std::string &output : outputs) {
        struct stat file;
        if (stat(output.c_str(), &file) == 0 && file.st_dev == failure.device && file.st_ino == failure.inode)
            return escaped_name(output);
    }
    return failure.fd == STDOUT_FILENO ? "standard output" : escaped_name(failure.path);
}

// What ffmpeg refused, as the consumer's failure.
static void report_encoder_failure(const encoder_failure &failure, const std::string &service,
                                   const std::string &output)
{
    const char *consumer = service.c_str();
    const char *reason = failure.reason.c_str();
    switch (failure.step) {
    case encoder_step::open_encoder:
        std::fprintf(stderr, "Consumer \"%s\" cannot open encoder %s: %s\n", consumer,
                     escaped_name(failure.encoder).c_str(), reason);
        break;
    case encoder_step::write_header:
        std::fprintf(stderr, "Consumer \"%s\" cannot start %s: %s\n", consumer, output.c_str(), reason);
        break;
    case encoder_step::encode:
        std::fprintf(stderr, "Consumer \"%s\" could not encode the project: %s\n", consumer, reason);
        break;
    case encoder_step::write_packet:
    case encoder_step::write_trailer:
        std::fprintf(stderr, "Consumer \"%s\" could not write %s: %s\n", consumer, output.c_str(), reason);
        break;
    }
}

// A run's exit status; abandoned when MLT's objects cannot be closed, as a
// consumer that never came back from its stop still runs.
struct run_status {
    int status = 0;
    bool abandoned = false;
};

// Reports how a consumer's run ended, once it is closed, and returns the
// exit status.
static int report_closed_run(const consumer_end &end, const consumer_watch &watch, const xml_write_watch &xml_writes,
                             const std::string &service, const std::string &output,
                             const std::vector<std::string> &outputs)
{
    if (xml_writes.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not write %s: %s\n", service.c_str(), output.c_str(),
                     xml_writes.reason.c_str());
        return 1;
    }
    if (std::optional<write_failure> failure = first_write_failure()) {
        std::fprintf(stderr, "Consumer \"%s\" could not write %s: %s\n", service.c_str(),
                     failed_file_name(*failure, outputs).c_str(), std::strerror(failure->error));
        return 1;
    }
    if (std::optional<encoder_failure> failure = first_encoder_failure()) {
        report_encoder_failure(*failure, service, output);
        return 1;
    }
    if (watch.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not render the project\n", service.c_str());
        return 1;
    }
    return end.status.value_or(end.waited.stalled ? 1 : 0);
}

// The program's own choice of a faster render, unless it is turned off.
static void choose_how_to_render(const render_objects &run, const command_line &line)
{
    if (!line.speedup)
        return;
    const render_choice choice = choose_render(run.consumer.get(), run.producer.get(), run.services,
                                               usable_processors(), line.log_level >= MLT_LOG_TIMINGS);
    apply_render_choice(run.consumer.get(), choice);
    if (line.log_level >= MLT_LOG_VERBOSE)
        report_render_choice(stderr, choice);
}

// Renders the loaded project through its consumer.
static run_status render_project(render_objects &run, const command_line &line, const project_facts &facts, char **args,
                                 consumer_watch &watch, terminal_keys &keys, phase_watch &phases)
{
    std::optional<document_consumer> document;
    // Settling the profile may make the project again.
    enter_phase(phases, "making the project");
    const bool prepared = prepare_consumer(run, facts, args, requested_consumers(line, facts, document));
    leave_phase(phases);
    if (!prepared)
        return {1};
    // The names are needed after the consumer is closed.
    const std::string service = consumer_service(run.consumer.get());
    const std::string output = consumer_output_name(run.consumer.get());
    const std::vector<std::string> outputs = consumer_output_files(run.consumer.get());
    if (!check_outputs(outputs, facts, run.producer.get(), service))
        return {1};
    choose_how_to_render(run, line);
    watch_consumer(run.consumer.get(), watch);
    if (start_terminal_keys(keys))
        pause_consumer_on_keys(run.consumer.get(), keys);
    xml_write_watch xml_writes;
    watch_output_writes();
    watch_encoder_calls();
    const consumer_end end = run_consumer(run, line, watch, keys, service, phases);
    end_terminal_keys(keys);
    if (end.held) {
        report_encoder_failure(*first_encoder_failure(), service, output);
        // Nothing of it is of use, and no file is left that looks like a render.
        for (const std::string &made : files_made())
            unlink(made.c_str());
        return {1, true};
    }
    // Output that a signal stopped is complete when every frame was out.
    const bool interrupted = end.waited.signal != 0 && !put_out_every_frame(run.producer.get(), watch);
    if (interrupted) {
        const render_count rendered = count_rendered(run.producer.get(), run.consumer.get(), watch);
        std::fprintf(stderr, "Interrupted at frame %lld of %lld\n", rendered.frame, rendered.frames);
    }
    if (!end.stopped) {
        std::fprintf(stderr, "Consumer \"%s\" did not stop within %ld s; its output may be incomplete\n",
                     service.c_str(), line.stall_limit_seconds);
        return {interrupted ? stop_status(end.waited.signal) : 1, true};
    }
    // A consumer may finish its file as it closes.
    run.consumer.reset();
    end_output_write_watch();
    // Refused its output, a consumer may still have rendered to nowhere.
    if (std::optional<std::string> refused = first_refused_output()) {
        report_output_read(service, *refused);
        return {1};
    }
    if (std::optional<std::string> fifo = first_fifo_without_reader()) {
        std::fprintf(stderr, "Consumer \"%s\" cannot write %s: it is a FIFO that nothing reads\n", service.c_str(),
                     escaped_name(*fifo).c_str());
        return {1};
    }
    if (interrupted)
        return {stop_status(end.waited.signal)};
    if (end.status)
        return {*end.status};
    return {report_closed_run(end, watch, xml_writes, service, output, outputs)};
}

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return 1;
    // Whoever reads the messages may go away (a pipe into head(1)): the
    // messages are lost then, and the render goes on.
    std::signal(SIGPIPE, SIG_IGN);
    read_name_charset();
    escape_library_messages();
    note_opened_inputs();
    guard_inputs_from_writes();
    const command_line line = read_command_line(argc - 1, argv + 1);
    if (std::optional<int> answered = answer_standard_option(argc, argv, line))
        return *answered;
    if (line.bad_stall_limit) {
        std::fprintf(stderr, "-stall-limit needs whole seconds from 1 to %ld, not \"%s\"\n",
                     longest_stall_limit_seconds, escaped_name(*line.bad_stall_limit).c_str());
        return 1;
    }

    // Null-terminated, as the "inigo" producer expects its argument list.
    char **args = const_cast<char **>(line.project_args.data());

    if (line.repository && !readable_directory(*line.repository))
        return 1;
    // The first stop signal stops a render cleanly, and ends any other phase
    // (see phase_watch.h); a second one, even inside an MLT call that never
    // returns, ends the process.
    stop_signal_choice signals;
    signals.only_hup_int_term = true;
    signals.second_ends_process = true;
    catch_stop_signals(signals);
    phase_watch phases;
    start_phase_watch(phases, line.stall_limit_seconds * 1000LL);
    enter_phase(phases, "starting MLT");
    mlt_factory_session factory(
        start_mlt_factory(line.log_level, line.repository ? line.repository->c_str() : nullptr));
    leave_phase(phases);
    // Asked before "inigo" is added, the repository is MLT's own.
    if (line.query)
        return answer_query(factory.repository, line.query_operand);
    offer_inigo_producer(factory.repository);
    if (line.project_count < 1) {
        write_usage(stderr);
        return 0;
    }

    // Declared before the consumer, which may report to it until it is closed.
    consumer_watch watch;
    terminal_keys keys;
    render_objects run;
    project_facts facts;
    enter_phase(phases, "making the project");
    const bool loaded = load_project(run, facts, line);
    leave_phase(phases);
    if (!loaded)
        return 1;
    // A "-serialise" without a name is not among the project's arguments.
    if (line.save == save_target::standard_output)
        return print_project(line);
    if (line.save == save_target::file) {
        enter_phase(phases, "saving the project");
        return save_project(run, facts, line.save_name, line);
    }
    const run_status rendered = render_project(run, line, facts, args, watch, keys, phases);
    if (rendered.abandoned) {
        // Closing MLT's objects would wait on the consumer's threads for ever.
        std::fflush(stderr);
        std::_Exit(rendered.status);
    }
    return rendered.status;
}
