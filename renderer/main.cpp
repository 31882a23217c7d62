// SPDX-License-Identifier: MIT
// reelwright_renderer: renders a project given as an MLT command line through
// an MLT consumer, or saves the command line as a ".inigo" project text.
// Every message goes to standard error.

#include <cstdio>
#include <framework/mlt.h>
#include <optional>
#include <string>

#include "command_line.h"
#include "consumer_errors.h"
#include "consumer_range.h"
#include "inigo_service.h"
#include "make_linked_consumer.h"
#include "mlt_handles.h"
#include "project_file.h"
#include "usage.h"
#include "wait_for_consumer.h"

static const char *service_name(mlt_consumer consumer)
{
    const char *name = mlt_properties_get(MLT_CONSUMER_PROPERTIES(consumer), "mlt_service");
    return name != nullptr ? name : "";
}

int main(int argc, char **argv)
{
    // args is null-terminated, as the "inigo" producer expects its argument list.
    const int count = argc - 1;
    char **args = argv + 1;

    // MLT's start-up notices would mix with the renderer's own messages.
    mlt_log_set_level(MLT_LOG_ERROR);
    mlt_factory_session factory(mlt_factory_init(nullptr));
    if (factory.repository != nullptr)
        register_inigo_service(factory.repository);

    if (count < 1) {
        write_usage(stderr);
        return 0;
    }

    std::optional<std::string> project_file_name = find_project_file_name(count, args);

    profile_handle profile(mlt_profile_init(nullptr));
    if (profile == nullptr) {
        std::fputs("Cannot make an MLT profile\n", stderr);
        return 1;
    }

    producer_handle producer(mlt_factory_producer(profile.get(), "inigo", args));
    if (producer == nullptr) {
        write_usage(stderr);
        std::fputs("No project could be made from the arguments\n", stderr);
        return 1;
    }
    if (mlt_producer_get_length(producer.get()) < 1) {
        write_usage(stderr);
        std::fputs("The project has no frames\n", stderr);
        return 1;
    }
    mlt_properties producer_properties = MLT_PRODUCER_PROPERTIES(producer.get());

    const renderer_arguments scanned = scan_arguments(count, args);
    project_file project;
    std::string reason;
    if (project_file_name && project_reads_its_file(*project_file_name, scanned.project_text)) {
        std::fprintf(stderr, "Cannot save the project in %s, which the project reads\n", project_file_name->c_str());
        return 1;
    }
    if (project_file_name && !open_project_file(project, *project_file_name, reason)) {
        std::fprintf(stderr, "Cannot open project file %s: %s\n", project_file_name->c_str(), reason.c_str());
        return 1;
    }

    // Without a group there is nowhere to put the consumer settings; they are skipped.
    mlt_properties group = static_cast<mlt_properties>(mlt_properties_get_data(producer_properties, "group", nullptr));

    // Declared before the consumer, which may report to it until it is closed.
    consumer_error_watch consumer_errors;
    consumer_handle consumer;
    // The consumer text of the last "-consumer"; none when it named none.
    const char *last_consumer_text = nullptr;
    for (const consumer_request &request : scanned.consumers) {
        last_consumer_text = request.text;
        mlt_consumer made = make_linked_consumer(profile.get(), request.text, producer.get());
        // A replaced consumer is never used; the producer must not keep a link to it.
        bool replacing = consumer != nullptr;
        consumer.reset(made);
        if (made == nullptr && replacing)
            mlt_properties_set_data(producer_properties, "transport_consumer", nullptr, 0, nullptr, nullptr);
        if (group != nullptr)
            for (const char *setting : request.settings)
                mlt_properties_parse(group, setting);
    }

    if (project.stream != nullptr) {
        for (const char *arg : scanned.project_text) {
            if (!write_project_argument(project, arg, reason)) {
                std::fprintf(stderr, "Cannot write project file %s: %s\n", project.name.c_str(), reason.c_str());
                return 1;
            }
        }
        if (!close_project_file(project, reason)) {
            std::fprintf(stderr, "Cannot write project file %s: %s\n", project.name.c_str(), reason.c_str());
            return 1;
        }
        std::fprintf(stderr, "Project saved as %s.\n", project.name.c_str());
        return 0;
    }

    if (consumer == nullptr) {
        // A consumer that was asked for by name is never swapped for the default.
        if (last_consumer_text != nullptr) {
            consumer_name name = split_consumer_text(last_consumer_text);
            std::fprintf(stderr, "Cannot make consumer \"%s\"\n", name.id->c_str());
            return 1;
        }
        consumer.reset(make_linked_consumer(profile.get(), nullptr, producer.get()));
        if (consumer == nullptr) {
            std::fputs("Cannot make MLT's default consumer\n", stderr);
            return 1;
        }
    }

    mlt_properties consumer_properties = MLT_CONSUMER_PROPERTIES(consumer.get());
    if (group != nullptr)
        mlt_properties_inherit(consumer_properties, group);
    apply_consumer_range(consumer.get(), producer.get());
    mlt_consumer_connect(consumer.get(), MLT_PRODUCER_SERVICE(producer.get()));
    watch_consumer_errors(consumer.get(), consumer_errors);
    if (mlt_consumer_start(consumer.get()) != 0) {
        std::fprintf(stderr, "Cannot start consumer \"%s\"\n", service_name(consumer.get()));
        mlt_consumer_stop(consumer.get());
        return 1;
    }
    // The name is needed after the consumer is closed.
    std::string consumer_name_text = service_name(consumer.get());
    int stats_on = mlt_properties_get_int(consumer_properties, "stats_on");
    wait_for_consumer(stderr, producer.get(), consumer.get(), stats_on, consumer_errors);
    mlt_consumer_stop(consumer.get());
    consumer.reset();
    if (consumer_errors.failed) {
        std::fprintf(stderr, "Consumer \"%s\" could not render the project\n", consumer_name_text.c_str());
        return 1;
    }
    return 0;
}
