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
#include "mlt_handles.h"
#include "mlt_project.h"
#include "output_writes.h"
#include "project_files.h"
#include "project_text.h"
#include "render_choice.h"
#include "run_options.h"
#include "service_query.h"
#include "standard_streams.h"
#include "stop_signal.h"
#include "terminal_escape.h"
#include "terminal_keys.h"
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
static int print_project(const renderer_arguments &scanned)
{
    if (!check_savable(scanned.text_with_consumers))
        return 1;
    for (const char *arg : scanned.text_with_consumers)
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
static std::optional<int> answer_standard_option(int argc, char **argv, const run_options &options)
{
    const standard_option standard = find_standard_option(argc, argv);
    switch (standard != standard_option::none ? standard : options.standard) {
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

static bool reads_file(const std::vector<file_identity> &read, const std::string &name)
{
    const std::optional<file_identity> identity = identity_of(name);
    for (const file_identity &file : read)
        if (identity && same_file(file, *identity))
            return true;
    return false;
}

// MLT would load such a project until its stack ran out.
static bool check_project_files(const project_files &followed)
{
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

// Makes the profile and the project into run, each checked as it is made.
// Returns whether the project can go on; on failure it has said why.
static bool load_project(render_objects &run, project_facts &facts, int count, char **args,
                         const renderer_arguments &scanned)
{
    const project_files followed = follow_project_files(std::vector<std::string>(args, args + count));
    if (!check_project_files(followed))
        return false;
    chosen_profile chosen = choose_profile(find_profile_name(count, args));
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
    if (apply_consumer_format(run.profile.get(), scanned.consumers)) {
        facts.profile_named = true;
        if (std::optional<profile_setting> zero = find_undividable_setting(run.profile.get())) {
            report_undividable_setting(*zero);
            return false;
        }
    }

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
                        const renderer_arguments &scanned)
{
    const std::vector<const char *> &text = project_text_holds_consumers(name) ? scanned.text_with_consumers
                                                                               : scanned.project_text;
    if (!check_savable(text))
        return 1;
    // Saved there, the project would load itself.
    if (project_reads_its_file(name, text) || reads_file(facts.read, name)) {
        std::fprintf(stderr, "Cannot save the project in %s, which the project reads\n", name.c_str());
        return 1;
    }
    project_file project;
    std::string reason;
    if (!open_project_file(project, name, reason)) {
        std::fprintf(stderr, "Cannot open project file %s: %s\n", name.c_str(), reason.c_str());
        return 1;
    }
    run.consumer = make_requested_consumer(run.profile.get(), scanned.consumers, run.producer.get());
    return save_project_text(project, text, stderr) ? 0 : 1;
}

// The consumers asked for: those of the command line, else the one that the
// project's MLT XML document names, as MLT's own tool takes it. document
// holds the texts of the latter.
static std::vector<consumer_request> requested_consumers(const renderer_arguments &scanned, const project_facts &facts,
                                                         std::optional<document_consumer> &document)
{
    if (!scanned.consumers.empty() || facts.last_document.empty())
        return scanned.consumers;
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
    apply_consumer_range(run.consumer.get(), run.producer.get());
    keep_prefill_within(run.consumer.get(), run.producer.get());
    mlt_consumer_connect(run.consumer.get(), MLT_PRODUCER_SERVICE(run.producer.get()));
    return true;
}

// Refuses a consumer that would write over a file the project reads.
static bool check_outputs(const std::vector<std::string> &outputs, const project_facts &facts,
                          const std::string &service)
{
    for (const std::string &output : outputs) {
        if (!reads_file(facts.read, output))
            continue;
        std::fprintf(stderr, "Consumer \"%s\" cannot write %s, which the project reads\n", service.c_str(),
                     escaped_name(output).c_str());
        return false;
    }
    return true;
}

// How a consumer's run ended: how its wait ended and whether MLT's stop of
// it came back, or, with a status, a failure that was reported already.
struct consumer_end {
    wait_end waited;
    bool stopped = true;
    std::optional<int> status;
};

// Starts the consumer and waits for it. A consumer that stopped by itself
// before the end, without an error, lost the race of its start after all;
// it starts once more.
static consumer_end run_consumer(const render_objects &run, const run_options &options, consumer_watch &watch,
                                 terminal_keys &keys, const std::string &service)
{
    // A frame record and the terminal's progress line would share one line.
    const bool progress_line = !options.silent && !options.progress && isatty(STDERR_FILENO) != 0;
    const bool frame_records = options.progress && !options.silent;
    const long long limit_ms = options.stall_limit_seconds * 1000LL;
    consumer_end end;
    for (int start = 1;; start++) {
        if (start_consumer(run.consumer.get(), watch) != 0) {
            std::fprintf(stderr, "Cannot start consumer \"%s\"\n", service.c_str());
            end.stopped = stop_consumer_within(run.consumer.get(), limit_ms);
            end.status = 1;
            return end;
        }
        const int stats_on = mlt_properties_get_int(MLT_CONSUMER_PROPERTIES(run.consumer.get()), "stats_on");
        const wait_messages messages = {stderr, stats_on, progress_line && stats_on == 0, frame_records,
                                        keys.active ? &keys : nullptr};
        end.waited = wait_for_consumer(messages, run.producer.get(), run.consumer.get(), watch, limit_ms);
        if (end.waited.stalled) {
            const render_count reached = count_rendered(run.producer.get(), run.consumer.get(), watch);
            std::fprintf(stderr,
                         "MLT stopped making progress: consumer \"%s\" did nothing for %ld s at frame %lld of %lld\n",
                         service.c_str(), options.stall_limit_seconds, reached.frame, reached.frames);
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
    if (watch.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not render the project\n", service.c_str());
        return 1;
    }
    return end.status.value_or(end.waited.stalled ? 1 : 0);
}

// The program's own choice of a faster render, unless it is turned off.
static void choose_how_to_render(const render_objects &run, const run_options &options)
{
    if (!options.speedup)
        return;
    const render_choice choice = choose_render(run.consumer.get(), run.producer.get(), run.services,
                                               usable_processors(), options.log_level >= MLT_LOG_TIMINGS);
    apply_render_choice(run.consumer.get(), choice);
    if (options.log_level >= MLT_LOG_VERBOSE)
        report_render_choice(stderr, choice);
}

// Renders the loaded project through its consumer.
static run_status render_project(render_objects &run, const run_options &options, const project_facts &facts,
                                 char **args, const renderer_arguments &scanned, consumer_watch &watch,
                                 terminal_keys &keys)
{
    std::optional<document_consumer> document;
    if (!prepare_consumer(run, facts, args, requested_consumers(scanned, facts, document)))
        return {1};
    // The names are needed after the consumer is closed.
    const std::string service = consumer_service(run.consumer.get());
    const std::string output = consumer_output_name(run.consumer.get());
    const std::vector<std::string> outputs = consumer_output_files(run.consumer.get());
    if (!check_outputs(outputs, facts, service))
        return {1};
    choose_how_to_render(run, options);
    watch_consumer(run.consumer.get(), watch);
    if (start_terminal_keys(keys))
        pause_consumer_on_keys(run.consumer.get(), keys);
    // The first stop signal stops the consumer cleanly; a second one, even
    // inside an MLT call that never returns, ends the process.
    stop_signal_choice signals;
    signals.only_hup_int_term = true;
    signals.second_ends_process = true;
    catch_stop_signals(signals);
    xml_write_watch xml_writes;
    watch_output_writes();
    const consumer_end end = run_consumer(run, options, watch, keys, service);
    end_terminal_keys(keys);
    // Output that a signal stopped is complete when every frame was out.
    const bool interrupted = end.waited.signal != 0 && !put_out_every_frame(run.producer.get(), watch);
    if (interrupted) {
        const render_count rendered = count_rendered(run.producer.get(), run.consumer.get(), watch);
        std::fprintf(stderr, "Interrupted at frame %lld of %lld\n", rendered.frame, rendered.frames);
    }
    if (!end.stopped) {
        std::fprintf(stderr, "Consumer \"%s\" did not stop within %ld s; its output may be incomplete\n",
                     service.c_str(), options.stall_limit_seconds);
        return {interrupted ? stop_status(end.waited.signal) : 1, true};
    }
    // A consumer may finish its file as it closes.
    run.consumer.reset();
    end_output_write_watch();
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
    const run_options options = read_run_options(argc - 1, argv + 1);
    if (std::optional<int> answered = answer_standard_option(argc, argv, options))
        return *answered;
    if (options.bad_stall_limit) {
        std::fprintf(stderr, "-stall-limit needs whole seconds from 1 to %ld, not \"%s\"\n",
                     longest_stall_limit_seconds, escaped_name(*options.bad_stall_limit).c_str());
        return 1;
    }

    // Null-terminated, as the "inigo" producer expects its argument list.
    std::vector<char *> project_args = project_arguments(argc - 1, argv + 1);
    const int count =
        static_cast<int>(std::find(project_args.begin(), project_args.end(), nullptr) - project_args.begin());
    char **args = project_args.data();

    if (options.repository && !readable_directory(*options.repository))
        return 1;
    mlt_factory_session factory(
        start_mlt_factory(options.log_level, options.repository ? options.repository->c_str() : nullptr));
    // Asked before "inigo" is added, the repository is MLT's own.
    if (options.query)
        return answer_query(factory.repository, options.query_operand);
    offer_inigo_producer(factory.repository);
    if (count < 1) {
        write_usage(stderr);
        return 0;
    }

    // Declared before the consumer, which may report to it until it is closed.
    consumer_watch watch;
    terminal_keys keys;
    render_objects run;
    project_facts facts;
    const renderer_arguments scanned = scan_arguments(count, args);
    if (!load_project(run, facts, count, args, scanned))
        return 1;
    // A "-serialise" without a name is not among the project's arguments.
    if (writes_project_to_standard_output(argc - 1, argv + 1))
        return print_project(scanned);
    if (std::optional<std::string> project_file_name = find_project_file_name(count, args))
        return save_project(run, facts, *project_file_name, scanned);
    const run_status rendered = render_project(run, options, facts, args, scanned, watch, keys);
    if (rendered.abandoned) {
        // Closing MLT's objects would wait on the consumer's threads for ever.
        std::fflush(stderr);
        std::_Exit(rendered.status);
    }
    return rendered.status;
}
