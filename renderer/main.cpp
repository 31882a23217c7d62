// SPDX-License-Identifier: MIT
// reelwright_renderer: renders a project given as an MLT command line through
// an MLT consumer, or saves the command line as a ".inigo" project text.
// Every message goes to standard error.

#include <cerrno>
#include <cstdio>
#include <cstring>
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
#include "render_choice.h"
#include "run_options.h"
#include "service_query.h"
#include "standard_streams.h"
#include "stop_signals.h"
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

static bool write_project_to_stdout(const std::vector<const char *> &text)
{
    for (const char *arg : text)
        if (std::fputs(arg, stdout) == EOF || std::fputc('\n', stdout) == EOF)
            break;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    std::fprintf(stderr, "Cannot write the project text to standard output: %s\n", std::strerror(errno));
    return false;
}

int main(int argc, char **argv)
{
    if (!open_standard_streams())
        return 1;
    const run_options options = read_run_options(argc - 1, argv + 1);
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

    // args is null-terminated, as the "inigo" producer expects its argument list.
    const int count = argc - 1;
    char **args = argv + 1;

    mlt_factory_session factory(start_mlt_factory(options.log_level));
    // Asked before "inigo" is added, the repository is MLT's own.
    if (options.query) {
        std::string failure;
        if (write_query_answer(stdout, factory.repository, options.query_operand, failure))
            return 0;
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    offer_inigo_producer(factory.repository);
    if (count < 1) {
        write_usage(stderr);
        return 0;
    }

    std::optional<std::string> project_file_name = find_project_file_name(count, args);
    const bool text_to_stdout = writes_project_to_standard_output(count, args);
    std::vector<char *> producer_args = producer_arguments(count, args);

    chosen_profile chosen = choose_profile(find_profile_name(count, args));
    if (chosen.profile == nullptr) {
        if (chosen.named)
            std::fprintf(stderr, "Cannot load MLT profile %s\n", printable(chosen.name).c_str());
        else
            std::fputs("Cannot make an MLT profile\n", stderr);
        return 1;
    }
    // Declared before the consumer, which may report to it until it is closed.
    consumer_watch watch;
    render_objects run;
    run.profile = std::move(chosen.profile);

    project_load loaded = make_project(run.profile.get(), producer_args.data());
    run.producer = std::move(loaded.producer);
    run.services = std::move(loaded.services);
    if (run.producer == nullptr) {
        write_usage(stderr);
        std::fputs("No project could be made from the arguments\n", stderr);
        return 1;
    }
    if (!loaded.unmade.empty()) {
        report_unmade_service(loaded.unmade.front());
        return 1;
    }
    if (std::optional<unreadable_file> unread = find_unreadable_file(loaded.project_files)) {
        std::fprintf(stderr, "Cannot read project file %s: %s\n", printable(unread->name).c_str(),
                     unread->reason.c_str());
        return 1;
    }
    if (mlt_producer_get_length(run.producer.get()) < 1) {
        write_usage(stderr);
        std::fputs("The project has no frames\n", stderr);
        return 1;
    }

    const renderer_arguments scanned = scan_arguments(count, args);
    const std::vector<const char *> &saved_text =
        text_to_stdout || (project_file_name && project_text_holds_consumers(*project_file_name))
            ? scanned.text_with_consumers
            : scanned.project_text;
    // Saved one a line, such an argument would load as two.
    const char *unsavable = project_file_name || text_to_stdout ? find_unsavable_argument(saved_text) : nullptr;
    if (unsavable != nullptr) {
        std::fprintf(stderr, "Cannot save argument \"%s\" in a project text: it holds a line feed\n",
                     printable(unsavable).c_str());
        return 1;
    }
    if (text_to_stdout)
        return write_project_to_stdout(saved_text) ? 0 : 1;
    project_file project;
    std::string reason;
    if (project_file_name && project_reads_its_file(*project_file_name, saved_text)) {
        std::fprintf(stderr, "Cannot save the project in %s, which the project reads\n", project_file_name->c_str());
        return 1;
    }
    if (project_file_name && !open_project_file(project, *project_file_name, reason)) {
        std::fprintf(stderr, "Cannot open project file %s: %s\n", project_file_name->c_str(), reason.c_str());
        return 1;
    }

    run.consumer = make_requested_consumer(run.profile.get(), scanned.consumers, run.producer.get());
    if (project.fd >= 0)
        return save_project_text(project, saved_text, stderr) ? 0 : 1;

    // A consumer that was asked for by name is never swapped for the default.
    const char *consumer_text = last_consumer_text(scanned.consumers);
    if (run.consumer == nullptr && consumer_text == nullptr)
        run.consumer.reset(make_linked_consumer(run.profile.get(), nullptr, run.producer.get()));
    if (run.consumer == nullptr) {
        report_unmade_consumer(consumer_text);
        return 1;
    }

    switch (settle_render_profile(run, chosen.named, producer_args.data(), scanned.consumers)) {
    case profile_outcome::no_project:
        std::fputs("No project could be made from the arguments\n", stderr);
        return 1;
    case profile_outcome::no_consumer:
        report_unmade_consumer(consumer_text);
        return 1;
    case profile_outcome::settled:
        break;
    }

    apply_consumer_range(run.consumer.get(), run.producer.get());
    if (options.speedup) {
        const render_choice choice =
            choose_render(run.consumer.get(), run.producer.get(), run.services, usable_processors());
        apply_render_choice(run.consumer.get(), choice);
        if (options.log_level >= MLT_LOG_VERBOSE)
            report_render_choice(stderr, choice);
    }
    mlt_consumer_connect(run.consumer.get(), MLT_PRODUCER_SERVICE(run.producer.get()));
    watch_consumer(run.consumer.get(), watch);
    catch_stop_signals();
    xml_write_watch xml_writes;
    // The names are needed after the consumer is closed.
    const std::string service = consumer_service(run.consumer.get());
    const std::string output = consumer_output_name(run.consumer.get());
    // A frame record and the terminal's progress line would share one line.
    const bool progress_line = !options.silent && !options.progress && isatty(STDERR_FILENO) != 0;
    const bool frame_records = options.progress && !options.silent;
    int stopped_by = 0;
    // A consumer that stopped by itself before the end, without an error,
    // lost the race of its start after all; it starts once more.
    for (int start = 1;; start++) {
        if (start_consumer(run.consumer.get(), watch) != 0) {
            std::fprintf(stderr, "Cannot start consumer \"%s\"\n", service.c_str());
            mlt_consumer_stop(run.consumer.get());
            return 1;
        }
        const int stats_on = mlt_properties_get_int(MLT_CONSUMER_PROPERTIES(run.consumer.get()), "stats_on");
        const wait_messages messages = {stderr, stats_on, progress_line && stats_on == 0, frame_records};
        stopped_by = wait_for_consumer(messages, run.producer.get(), run.consumer.get(), watch);
        if (stopped_by != 0)
            release_stop_signals();
        mlt_consumer_stop(run.consumer.get());
        if (stopped_by != 0 || !stopped_early(watch, run.producer.get()))
            break;
        if (start == 2) {
            const render_count reached = count_reached(run.producer.get(), watch);
            std::fprintf(stderr, "Consumer \"%s\" stopped by itself at frame %lld of %lld\n", service.c_str(),
                         reached.frame, reached.frames);
            return 1;
        }
        rewind_project(run.producer.get());
    }
    const render_count rendered = count_rendered(run.producer.get(), run.consumer.get(), watch);
    run.consumer.reset();

    if (stopped_by != 0) {
        std::fprintf(stderr, "Interrupted at frame %lld of %lld\n", rendered.frame, rendered.frames);
        return stop_status(stopped_by);
    }
    if (watch.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not render the project\n", service.c_str());
        return 1;
    }
    if (xml_writes.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not write %s: %s\n", service.c_str(), output.c_str(),
                     xml_writes.reason.c_str());
        return 1;
    }
    return 0;
}
