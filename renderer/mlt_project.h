// SPDX-License-Identifier: MIT
// The MLT side of a project: the factory, the profile the project is made
// for, and the producer that MLT's "inigo" service makes from the arguments.
#pragma once

#include <framework/mlt.h>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "mlt_handles.h"

// Starts MLT's factory and sets MLT's log level for the run. Below the
// verbose level, the notices its modules print while they load are left out.
// MLT's modules come from directory, or from MLT's own one when it is null.
mlt_repository start_mlt_factory(int log_level, const char *directory);

// Closes MLT's factory; the modules' code stays loaded.
void close_mlt_factory();

// Makes the producer for MLT command lines available as "inigo" too.
void offer_inigo_producer(mlt_repository repository);

// The profile a run starts from: the one named by MLT_PROFILE, else by
// "-profile", else MLT's default, which is then fitted to the project.
struct chosen_profile {
    profile_handle profile;
    bool named = false; // false: MLT's default, open to fitting
    std::string name;   // what was named, for the refusal
};

// The profile is null when a name given is neither a profile file MLT can
// read nor one of MLT's profiles; name is then that name.
chosen_profile choose_profile(const std::optional<std::string> &option_name);

// The kinds of service a command line or project file names.
enum class service_kind { clip, filter, transition, link };

// The word for a kind in messages.
const char *service_kind_name(service_kind kind);

// A service that MLT could not make: a clip by its whole text, as the command
// line or project file names it, anything else by its service name.
struct unmade_service {
    service_kind kind;
    std::string name;
};

// A service that MLT made, by kind and service name; a clip with the
// resource MLT made it from.
struct project_service {
    service_kind kind;
    std::string name;
    std::string resource{};
};

// What making the project found.
struct project_load {
    producer_handle producer;
    std::vector<unmade_service> unmade;           // in the order MLT tried them
    std::vector<std::string> project_files;       // every project file that was read, by its name
    std::vector<std::string> empty_project_files; // those that make no frame
    std::vector<project_service> services;        // every service MLT made for the project, nested ones too
    std::vector<std::string> clip_files;          // the files of the clips made, project files too
    // The last clip of the command line when it is an MLT XML document, by
    // its name; empty when it is not.
    std::string last_document;
};

// Makes the project with the "inigo" service and notes each clip, filter,
// transition and link of the command line or of a project file that MLT
// could not make; MLT's producer for command lines goes on without them.
project_load make_project(mlt_profile profile, char **args);

// The first project file of the list that cannot be opened for reading, with
// the system's reason. MLT makes an empty project of such a file.
struct unreadable_file {
    std::string name;
    std::string reason;
};
std::optional<unreadable_file> find_unreadable_file(const std::vector<std::string> &names);

// What one of the factory's events is about.
const mlt_factory_event_data *factory_event_data(mlt_event_data event_data);
// The service a "…-create-done" event made, null when nothing was made: the
// event holds the address of the caller's variable, of the service's own
// pointer type.
void *made_service(const mlt_factory_event_data &event);

// The frame rate and size, which a consumer's settings may change.
struct frame_format {
    int frame_rate_num, frame_rate_den, width, height;
};
frame_format frame_format_of(mlt_profile profile);
bool same_frame_format(const frame_format &a, const frame_format &b);

// A setting of the frame rate or size, by its MLT property name.
struct profile_setting {
    const char *name;
    int value;
};

// The first of the frame rate and size that is below 1. MLT divides by each
// of them, and crashes on a zero; a negative one is as meaningless.
std::optional<profile_setting> find_undividable_setting(mlt_profile profile);

// A profile fitted to the project's first clip, as MLT's own tool fits its
// default (a colour, a sound, or another clip without a video format of its
// own keeps the default); null when it cannot be made. Fitting renders a
// frame of the project, which its clips remember.
profile_handle fit_profile(mlt_profile profile, mlt_producer producer);

// The MLT objects of a render, closed in the reverse order of these members.
struct render_objects {
    profile_handle profile;
    producer_handle producer;
    consumer_handle consumer;
    std::vector<project_service> services; // those made for this producer
};

// rebuilt: the project was made again, and is to be checked as it was the
// first time; undividable: the consumer's settings gave the profile a frame
// rate or size that find_undividable_setting() refuses.
// Gives the profile the frame rate and size that the consumer settings ask
// for, through a consumer of the last "-consumer" made for that alone, so
// that the project is made once, for them. Returns whether they changed it;
// such a profile is not fitted to the project.
bool apply_consumer_format(mlt_profile profile, const std::vector<consumer_request> &requests);

enum class profile_outcome { settled, rebuilt, undividable, no_project, no_consumer };

// Hands the consumer its settings and settles the profile as MLT's own tool
// does. Settings that change the frame rate or size re-time the project: it
// is made again for them, so that none of its end is lost. Otherwise MLT's
// default profile is fitted to the project, which is then made again, with
// its consumer, for the fitted profile, changed or not. What making it
// again found is left in rebuilt, whose producer is then run's.
profile_outcome settle_render_profile(render_objects &run, bool profile_named, char **args,
                                      const std::vector<consumer_request> &requests, project_load &rebuilt);
