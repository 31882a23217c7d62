// SPDX-License-Identifier: MIT
// reelwright_renderer: renders a project given as an MLT command line through
// an MLT consumer, or saves the command line as a ".inigo" project text.
// Every message goes to standard error.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <framework/mlt.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "boingle_version.h"
#include "command_line.h"
#include "consumer.h"
#include "consumer_run.h"
#include "mlt_handles.h"
#include "mlt_project.h"
#include "project_text.h"
#include "run_options.h"
#include "service_query.h"
#include "standard_streams.h"
#include "stop_signal.h"
#include "xml_write_errors.h"

// A consumer text names the consumer; none means MLT's default one.
static void report_unmade_consumer(const char *consumer_text)
{
    if (consumer_text != nullptr)
        std::fprintf(stderr, "Cannot make consumer \"%s\"\n", split_consumer_text(consumer_text).id->c_str());
    else
        std::fputs("Cannot make MLT's default consumer\n", stderr);
}

static void report_unmade_service(const unmade_service &unmade)
{
    const std::string name = printable(unmade.name);
    if (unmade.kind == service_kind::clip)
        std::fprintf(stderr, "Cannot load clip \"%s\"\n", name.c_str());
    else
        std::fprintf(stderr, "Cannot make %s \"%s\"\n", service_kind_name(unmade.kind), name.c_str());
}

// "-help" and "-version" answer on standard output; none means a run.
static std::optional<int> answer_standard_option(int argc, char **argv, const run_options &options)
{
    const standard_option standard = find_standard_option(argc, argv);
    switch (standard != standard_option::none ? standard : options.standard) {
    case standard_option::help:
        write_usage(stdout);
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

// Makes the profile and the project into run, each checked as it is made.
// Returns whether the project can go on; on failure it has said why.
// profile_named tells whether the profile was named, and so is kept.
static bool load_project(render_objects &run, bool &profile_named, int count, char **args)
{
    chosen_profile chosen = choose_profile(find_profile_name(count, args));
    if (chosen.profile == nullptr) {
        if (chosen.named)
            std::fprintf(stderr, "Cannot load MLT profile %s\n", printable(chosen.name).c_str());
        else
            std::fputs("Cannot make an MLT profile\n", stderr);
        return false;
    }
    profile_named = chosen.named;
    run.profile = std::move(chosen.profile);

    project_load loaded = make_project(run.profile.get(), args);
    run.producer = std::move(loaded.producer);
    if (run.producer == nullptr) {
        write_usage(stderr);
        std::fputs("No project could be made from the arguments\n", stderr);
        return false;
    }
    if (!loaded.unmade.empty()) {
        report_unmade_service(loaded.unmade.front());
        return false;
    }
    if (std::optional<unreadable_file> unread = find_unreadable_file(loaded.project_files)) {
        std::fprintf(stderr, "Cannot read project file %s: %s\n", printable(unread->name).c_str(),
                     unread->reason.c_str());
        return false;
    }
    if (mlt_producer_get_length(run.producer.get()) < 1) {
        write_usage(stderr);
        std::fputs("The project has no frames\n", stderr);
        return false;
    }
    return true;
}

// Saves the project text in the named file; the consumers asked for are made
// and closed unstarted. Returns the exit status.
static int save_project(render_objects &run, const std::string &name, const renderer_arguments &scanned)
{
    // Saved one a line, such an argument would load as two.
    if (const char *unsavable = find_unsavable_argument(scanned.project_text)) {
        std::fprintf(stderr, "Cannot save argument \"%s\" in a project text: it holds a line feed\n",
                     printable(unsavable).c_str());
        return 1;
    }
    if (project_reads_its_file(name, scanned.project_text)) {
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
    return save_project_text(project, scanned.project_text, stderr) ? 0 : 1;
}

// Makes the consumer of the last "-consumer", else MLT's default one, and
// settles the profile with it. Returns whether there is a consumer to start;
// on failure it has said why.
static bool prepare_consumer(render_objects &run, bool profile_named, char **args, const renderer_arguments &scanned)
{
    prefill_made_consumers();
    run.consumer = make_requested_consumer(run.profile.get(), scanned.consumers, run.producer.get());
    // A consumer that was asked for by name is never swapped for the default.
    const char *consumer_text = last_consumer_text(scanned.consumers);
    if (run.consumer == nullptr && consumer_text == nullptr)
        run.consumer.reset(make_linked_consumer(run.profile.get(), nullptr, run.producer.get()));
    if (run.consumer == nullptr) {
        report_unmade_consumer(consumer_text);
        return false;
    }
    switch (settle_render_profile(run, profile_named, args, scanned.consumers)) {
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
                                 const std::string &service)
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
        const wait_messages messages = {stderr, stats_on, progress_line && stats_on == 0, frame_records};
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

// A run's exit status; abandoned when MLT's objects cannot be closed, as a
// consumer that never came back from its stop still runs.
struct run_status {
    int status = 0;
    bool abandoned = false;
};

// Renders the loaded project through its consumer.
static run_status render_project(render_objects &run, const run_options &options, bool profile_named, char **args,
                                 const renderer_arguments &scanned, consumer_watch &watch)
{
    if (!prepare_consumer(run, profile_named, args, scanned))
        return {1};
    watch_consumer(run.consumer.get(), watch);
    // The first stop signal stops the consumer cleanly; a second one, even
    // inside an MLT call that never returns, ends the process.
    stop_signal_choice signals;
    signals.only_hup_int_term = true;
    signals.second_ends_process = true;
    catch_stop_signals(signals);
    xml_write_watch xml_writes;
    // The names are needed after the consumer is closed.
    const std::string service = consumer_service(run.consumer.get());
    const std::string output = consumer_output_name(run.consumer.get());
    const consumer_end end = run_consumer(run, options, watch, service);
    // Output that a signal stopped is complete when every frame was out.
    const bool interrupted = end.waited.signal != 0 && !put_out_every_frame(run.producer.get(), watch);
    if (interrupted) {
        const render_count rendered = count_rendered(run.producer.get(), run.consumer.get(), watch);
        std::fprintf(stderr, "Interrupted at frame %lld of %lld\n", rendered.frame, rendered.frames);
    }
    const int status = interrupted ? stop_status(end.waited.signal) : end.status.value_or(end.waited.stalled ? 1 : 0);
    if (!end.stopped) {
        std::fprintf(stderr, "Consumer \"%s\" did not stop within %ld s; its output may be incomplete\n",
                     service.c_str(), options.stall_limit_seconds);
        return {status == 0 ? 1 : status, true};
    }
    run.consumer.reset();
    if (status != 0)
        return {status};
    if (watch.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not render the project\n", service.c_str());
        return {1};
    }
    if (xml_writes.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not write %s: %s\n", service.c_str(), output.c_str(),
                     xml_writes.reason.c_str());
        return {1};
    }
    return {0};
}

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return 1;
    // Whoever reads the messages may go away (a pipe into head(1)): the
    // messages are lost then, and the render goes on.
    std::signal(SIGPIPE, SIG_IGN);
    const run_options options = read_run_options(argc - 1, argv + 1);
    if (std::optional<int> answered = answer_standard_option(argc, argv, options))
        return *answered;
    if (options.bad_stall_limit) {
        std::fprintf(stderr, "-stall-limit needs whole seconds from 1 to %ld, not \"%s\"\n",
                     longest_stall_limit_seconds, printable(*options.bad_stall_limit).c_str());
        return 1;
    }

    // Null-terminated, as the "inigo" producer expects its argument list.
    std::vector<char *> project_args = project_arguments(argc - 1, argv + 1);
    const int count = static_cast<int>(project_args.size()) - 1;
    char **args = project_args.data();

    mlt_factory_session factory(start_mlt_factory(options.log_level));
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
    render_objects run;
    bool profile_named = false;
    if (!load_project(run, profile_named, count, args))
        return 1;
    const renderer_arguments scanned = scan_arguments(count, args);
    if (std::optional<std::string> project_file_name = find_project_file_name(count, args))
        return save_project(run, *project_file_name, scanned);
    const run_status rendered = render_project(run, options, profile_named, args, scanned, watch);
    if (rendered.abandoned) {
        // Closing MLT's objects would wait on the consumer's threads for ever.
        std::fflush(stderr);
        std::_Exit(rendered.status);
    }
    return rendered.status;
}
