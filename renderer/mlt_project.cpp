// SPDX-License-Identifier: MIT
#include "mlt_project.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include "consumer.h"
#include "mlt_log.h"

static void *make_inigo_producer(mlt_profile profile, mlt_service_type, const char *, const void *args)
{
    // MLT 7 calls the producer for MLT command lines "melt".
    return mlt_factory_producer(profile, "melt", args);
}

const char *service_kind_name(service_kind kind)
{
    switch (kind) {
    case service_kind::clip:
        return "clip";
    case service_kind::filter:
        return "filter";
    case service_kind::transition:
        return "transition";
    case service_kind::link:
        return "link";
    }
    return "service";
}

// The factory's events for a kind are named after its service type.
static std::string factory_event(service_kind kind, const char *stage)
{
    const char *type = kind == service_kind::clip ? "producer" : service_kind_name(kind);
    return std::string(type) + "-create-" + stage;
}

mlt_repository start_mlt_factory(int log_level, const char *directory)
{
    route_mlt_log();
    mlt_log_set_level(log_level >= MLT_LOG_VERBOSE ? log_level : MLT_LOG_QUIET);
    mlt_repository repository = mlt_factory_init(directory);
    mlt_log_set_level(log_level);
    if (repository == nullptr)
        return nullptr;
    // MLT 7 fires these as it makes a link, as for every other kind of
    // service, but never registers them, and so they reach no listener.
    // Registered here, before anything listens.
    mlt_properties events = mlt_factory_event_object();
    mlt_events_register(events, factory_event(service_kind::link, "request").c_str());
    mlt_events_register(events, factory_event(service_kind::link, "done").c_str());
    return repository;
}

// A module's dependencies may have left threads of their own running, such
// as pango's font set-up, which MLT cannot end; unloading their code at
// MLT's close would crash them. Each module loaded is marked to stay until
// the process ends.
static int keep_module(dl_phdr_info *info, size_t, void *data)
{
    const std::string &directory = *static_cast<const std::string *>(data);
    if (info->dlpi_name != nullptr && std::strncmp(info->dlpi_name, directory.c_str(), directory.size()) == 0)
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void close_mlt_factory()
{
    const char *directory = mlt_factory_directory();
    if (directory != nullptr && *directory != '\0') {
        std::string prefix = std::string(directory) + "/";
        dl_iterate_phdr(keep_module, &prefix);
    }
    mlt_factory_close();
}

void offer_inigo_producer(mlt_repository repository)
{
    if (repository != nullptr)
        mlt_repository_register(repository, mlt_service_producer_type, "inigo", make_inigo_producer);
}

static bool is_mlt_profile_name(const char *name)
{
    mlt_properties profiles = mlt_profile_list();
    bool listed = profiles != nullptr && mlt_properties_get_data(profiles, name, nullptr) != nullptr;
    mlt_properties_close(profiles);
    return listed;
}

// A file by that name comes first, as with MLT itself; MLT falls back to DV
// PAL for a name it cannot load, which would hide a mistyped name.
static mlt_profile load_named_profile(const char *name)
{
    struct stat file;
    if (stat(name, &file) == 0 && S_ISREG(file.st_mode))
        return mlt_profile_load_file(name);
    if (*name != '\0' && is_mlt_profile_name(name))
        return mlt_profile_init(name);
    return nullptr;
}

chosen_profile choose_profile(const std::optional<std::string> &option_name)
{
    chosen_profile chosen;
    // MLT_PROFILE wins over "-profile", as with MLT's own tool; an empty one
    // names nothing, as though it were unset. A name that cannot be loaded is
    // refused either way.
    const char *variable = std::getenv("MLT_PROFILE");
    if (option_name) {
        chosen.named = true;
        chosen.name = *option_name;
        chosen.profile.reset(load_named_profile(chosen.name.c_str()));
        if (chosen.profile == nullptr)
            return chosen;
    }
    if (variable != nullptr && *variable != '\0') {
        chosen.named = true;
        chosen.name = variable;
        chosen.profile.reset(load_named_profile(chosen.name.c_str()));
    } else if (!chosen.named) {
        chosen.profile.reset(mlt_profile_init(nullptr));
    }
    return chosen;
}

namespace {

// The factory reports every request for a service and its end, nested as the
// services make each other; what a project producer asks for itself is what
// the command line or a project file names.
struct load_watch {
    std::vector<std::string> requests; // services asked for and not yet made, innermost last
    std::vector<unmade_service> unmade;
    std::vector<std::string> project_files;
    std::vector<std::string> empty_project_files;
    std::vector<std::string> clip_files;
    std::size_t command_line_depth = 0; // of the requests, with the command line's producer innermost
    std::string last_document;
    std::vector<project_service> made;
};

// The events of every kind share one watch; each kind has its own listener,
// which tells the handlers what kind an event is about.
struct kind_listener {
    load_watch *watch;
    service_kind kind;
};

} // namespace

// The producers that read a project: MLT command lines, their files, and
// MLT XML documents.
static bool is_project_producer(const std::string &service)
{
    return service == "melt" || service == "melt_file" || service == "xml" || service == "xml-string";
}

// The producers whose resource is a project file.
static bool is_project_file_producer(const std::string &service)
{
    return service == "melt_file" || service == "xml";
}

const mlt_factory_event_data *factory_event_data(mlt_event_data event_data)
{
    return static_cast<const mlt_factory_event_data *>(mlt_event_data_to_object(event_data));
}

void *made_service(const mlt_factory_event_data &event)
{
    void *made = nullptr;
    if (event.service != nullptr)
        std::memcpy(&made, event.service, sizeof made);
    return made;
}

static void on_request(mlt_properties, void *data, mlt_event_data event_data)
{
    load_watch *watch = static_cast<kind_listener *>(data)->watch;
    const mlt_factory_event_data *event = factory_event_data(event_data);
    watch->requests.emplace_back(event != nullptr && event->name != nullptr ? event->name : "");
    if (watch->command_line_depth == 0 && watch->requests.back() == "melt")
        watch->command_line_depth = watch->requests.size();
}

// MLT's producers that make their frames from their resource's text (a
// colour, a count) rather than read a file of that name.
static bool is_generator(const std::string &service)
{
    for (const char *generator : {"colour", "color", "noise", "count", "blank", "tone"})
        if (service == generator)
            return true;
    return service.compare(0, 7, "frei0r.") == 0;
}

static void note_clip(load_watch &watch, const std::string &service, mlt_producer made, const void *input)
{
    mlt_properties properties = MLT_PRODUCER_PROPERTIES(made);
    const char *resource = mlt_properties_get(properties, "resource");
    if (resource == nullptr)
        resource = static_cast<const char *>(input);
    if (resource == nullptr)
        return;
    // The factory names the service only once the done event is over; the
    // loader's clip is named by then.
    const char *made_by = mlt_properties_get(properties, "mlt_service");
    if (!is_generator(made_by != nullptr ? made_by : service))
        watch.clip_files.emplace_back(resource);
    if (is_project_file_producer(service)) {
        watch.project_files.emplace_back(resource);
        // MLT plays one frame of a file that makes none.
        if (mlt_producer_get_length(made) < 1)
            watch.empty_project_files.emplace_back(resource);
    }
    // A clip of the command line itself; the last one counts.
    if (watch.requests.size() == watch.command_line_depth && watch.requests.back() == "melt") {
        watch.last_document = made_by != nullptr && std::strcmp(made_by, "xml") == 0 ? resource : "";
    }
}

static void on_done(mlt_properties, void *data, mlt_event_data event_data)
{
    const kind_listener &listener = *static_cast<kind_listener *>(data);
    load_watch *watch = listener.watch;
    const mlt_factory_event_data *event = factory_event_data(event_data);
    if (watch->requests.empty() || event == nullptr)
        return;
    std::string service = watch->requests.back();
    watch->requests.pop_back();
    void *made = made_service(*event);
    if (made != nullptr) {
        const char *resource =
            listener.kind == service_kind::clip
                ? mlt_properties_get(MLT_PRODUCER_PROPERTIES(static_cast<mlt_producer>(made)), "resource")
                : nullptr;
        watch->made.push_back({listener.kind, service, resource != nullptr ? resource : ""});
    }
    if (made == nullptr) {
        if (watch->requests.empty() || !is_project_producer(watch->requests.back()))
            return;
        // A clip's text is the loader's input; the other kinds are named by
        // service, their argument apart.
        const bool by_input = listener.kind == service_kind::clip && event->input != nullptr;
        watch->unmade.push_back({listener.kind, by_input ? static_cast<const char *>(event->input) : service});
    } else if (listener.kind == service_kind::clip) {
        note_clip(*watch, service, static_cast<mlt_producer>(made), event->input);
    }
}

project_load make_project(mlt_profile profile, char **args)
{
    load_watch watch;
    kind_listener listeners[] = {{&watch, service_kind::clip},
                                 {&watch, service_kind::filter},
                                 {&watch, service_kind::transition},
                                 {&watch, service_kind::link}};
    mlt_properties events = mlt_factory_event_object();
    for (kind_listener &listener : listeners) {
        mlt_events_listen(events, &listener, factory_event(listener.kind, "request").c_str(), on_request);
        mlt_events_listen(events, &listener, factory_event(listener.kind, "done").c_str(), on_done);
    }
    project_load loaded;
    {
        escaped_standard_error escaped;
        loaded.producer.reset(mlt_factory_producer(profile, "inigo", args));
    }
    for (kind_listener &listener : listeners)
        mlt_events_disconnect(events, &listener);
    loaded.unmade = std::move(watch.unmade);
    loaded.project_files = std::move(watch.project_files);
    loaded.empty_project_files = std::move(watch.empty_project_files);
    loaded.clip_files = std::move(watch.clip_files);
    loaded.last_document = std::move(watch.last_document);
    loaded.services = std::move(watch.made);
    return loaded;
}

std::optional<unreadable_file> find_unreadable_file(const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        std::FILE *file = std::fopen(name.c_str(), "r");
        if (file == nullptr)
            return unreadable_file{name, std::strerror(errno)};
        std::fclose(file);
    }
    return std::nullopt;
}

frame_format frame_format_of(mlt_profile profile)
{
    return {profile->frame_rate_num, profile->frame_rate_den, profile->width, profile->height};
}

bool same_frame_format(const frame_format &a, const frame_format &b)
{
    return a.frame_rate_num == b.frame_rate_num && a.frame_rate_den == b.frame_rate_den && a.width == b.width &&
           a.height == b.height;
}

std::optional<profile_setting> find_undividable_setting(mlt_profile profile)
{
    const profile_setting settings[] = {{"frame_rate_num", profile->frame_rate_num},
                                        {"frame_rate_den", profile->frame_rate_den},
                                        {"width", profile->width},
                                        {"height", profile->height}};
    for (const profile_setting &setting : settings)
        if (setting.value < 1)
            return setting;
    return std::nullopt;
}

profile_handle fit_profile(mlt_profile profile, mlt_producer producer)
{
    profile_handle fitted(mlt_profile_clone(profile));
    if (fitted != nullptr)
        mlt_profile_from_producer(fitted.get(), producer);
    return fitted;
}

// The consumer settings that act on the profile a consumer shares.
static bool changes_frame_format(const char *setting)
{
    const std::string name(setting, std::strchr(setting, '='));
    for (const char *format : {"width", "height", "frame_rate_num", "frame_rate_den", "mlt_profile"})
        if (name == format)
            return true;
    return false;
}

bool apply_consumer_format(mlt_profile profile, const std::vector<consumer_request> &requests)
{
    bool retimes = false;
    for (const consumer_request &request : requests)
        for (const char *setting : request.settings)
            retimes = retimes || changes_frame_format(setting);
    if (!retimes)
        return false;
    consumer_name name = split_consumer_text(last_consumer_text(requests));
    mlt_consumer consumer =
        mlt_factory_consumer(profile, name.id ? name.id->c_str() : nullptr, name.arg ? name.arg->c_str() : nullptr);
    // One that cannot be made is reported when the run makes it.
    if (consumer == nullptr)
        return false;
    const frame_format before = frame_format_of(profile);
    for (const consumer_request &request : requests)
        for (const char *setting : request.settings)
            mlt_properties_parse(MLT_CONSUMER_PROPERTIES(consumer), setting);
    mlt_consumer_close(consumer);
    return !same_frame_format(before, frame_format_of(profile));
}

profile_outcome settle_render_profile(render_objects &run, bool profile_named, char **args,
                                      const std::vector<consumer_request> &requests, project_load &rebuilt)
{
    // The consumer's settings act on the profile it shares with the project.
    const frame_format before = frame_format_of(run.profile.get());
    pass_consumer_settings(run.consumer.get(), run.producer.get(), requests);
    if (!same_frame_format(before, frame_format_of(run.profile.get()))) {
        if (find_undividable_setting(run.profile.get()))
            return profile_outcome::undividable;
        rebuilt = make_project(run.profile.get(), args);
        if (rebuilt.producer == nullptr)
            return profile_outcome::no_project;
        link_consumer(run.consumer.get(), rebuilt.producer.get());
        run.producer = std::move(rebuilt.producer);
        run.services = rebuilt.services;
        return profile_outcome::rebuilt;
    }
    if (profile_named)
        return profile_outcome::settled;
    // MLT reads the project's format off a frame it renders, and the clips
    // keep what they made for it: a still's or a title's image, made at its
    // own size, is what their later frames are scaled from (other sample
    // aspects, another text size than melt's). The project is made again
    // whether the profile changed or not, as melt's frames show it does.
    profile_handle fitted = fit_profile(run.profile.get(), run.producer.get());
    if (fitted == nullptr)
        return profile_outcome::no_project;
    // Both were made for the old profile, and a consumer copies some of it.
    run.consumer.reset();
    run.producer.reset();
    run.profile = std::move(fitted);
    rebuilt = make_project(run.profile.get(), args);
    run.producer = std::move(rebuilt.producer);
    run.services = rebuilt.services;
    if (run.producer == nullptr)
        return profile_outcome::no_project;
    run.consumer.reset(make_linked_consumer(run.profile.get(), last_consumer_text(requests), run.producer.get()));
    if (run.consumer == nullptr)
        return profile_outcome::no_consumer;
    pass_consumer_settings(run.consumer.get(), run.producer.get(), requests);
    return profile_outcome::rebuilt;
}
