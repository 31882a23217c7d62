// SPDX-License-Identifier: MIT
#include "render_choice.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <sched.h>
#include <set>
#include <strings.h>

#include "terminal_escape.h"

// MLT renders at most this many frames side by side here: each render thread
// holds a frame's images and its filters' buffers, some 60 to 100 MB at
// 1080p with a few filters, and three keep the peak within half as much
// again as melt's (1.07-1.42 measured, ProRes the highest) while they take
// the filters off the critical path (0.44-0.51 of melt's wall time with
// three and six filters at 720p and 1080p, on 5 processors; bench/renderer.sh).
static const int most_render_threads = 3;

// Services that make each frame from its own position alone, so that
// frames rendered side by side come out as they do one after another; every
// one is proved by renderer_side_by_side_test, which renders it side by side
// three times and compares every frame of every stream with the frames
// rendered one after another and with melt's. Nothing else is trusted: a
// service that keeps something from one frame to the next carries no mark
// of it (frei0r.hqdn3d and frei0r.lightgraffiti, which MLT's list of frei0r
// plug-ins unsafe for this leaves out, give other frames side by side).
// Sound is taken in order however the images are rendered.
//
// The colour producer is not here. It keeps the image it made in the
// producer and hands that to the next frame: one after another, the first
// frame comes out in another colour space than the rest (BT.709 red against
// BT.601 red at 1080p); side by side, render threads take the image while
// another still fills or converts it, and frames 1 and 2 come out torn or
// tinted in most runs, with no filter at all. One producer per render thread
// cannot be had through MLT's consumer, so it renders as asked. Nor is the
// composite transition: with keyframes, two of melt's own renders of it
// differ from each other, so nothing can prove its frames.
static const char *const frame_by_frame_services[] = {
    // producers of clips and projects
    "melt", "melt_file", "inigo", "loader", "avformat", "avformat-novalidate", "xml", "xml-string",
    // normalisers that MLT's loader attaches to every clip
    "deinterlace", "fieldorder", "crop", "rescale", "swscale", "resize", "swresample", "resample", "avcolor_space",
    "audioconvert",
    // image filters
    "brightness", "greyscale", "grayscale", "gamma", "invert", "mirror", "sepia", "charcoal", "boxblur", "box_blur",
    "obscure", "frei0r.glow", "frei0r.sharpness", "frei0r.contrast0r", "frei0r.pixeliz0r",
    // sound filters
    "volume", "panner", "channelcopy", "mono", "audiomap",
    // transitions
    "luma", "mix", "affine"};

// Services whose work is a pass or two over each frame, light beside
// decoding and encoding: MLT's normalisers, which every render has, plain
// colour changes, sound filters, and the transitions that blend or place
// one track's frame over another's. With only these the render threads
// wait on the decoder and the encoder, and more of them only compete for the
// processors and hold more frames (measured side by side on 5 processors
// against melt, medians of 3 paired rounds, 1080p H.264 with 250-frame
// GOPs: sepia 1.05 of melt's wall time, 1.02 on a clip split and swapped;
// a luma or keyframed composite transition alone 0.79-0.91 for 1.33-1.36
// times its peak memory; brightness alone no gain at 720p and 1080p).
static const char *const light_services[] = {
    "deinterlace",  "avdeinterlace", "fieldorder",     "crop",         "swscale",     "rescale",
    "resize",       "swresample",    "audiochannels",  "resample",     "channelcopy", "mono",
    "audioconvert", "avcolor_space", "avcolour_space", "imageconvert", "brightness",  "greyscale",
    "grayscale",    "gamma",         "invert",         "mirror",       "volume",      "panner",
    "audiomap",     "sepia",         "luma",           "mix",          "composite"};

template <std::size_t n> static bool listed(const char *const (&names)[n], const std::string &name)
{
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *listed) { return strcasecmp(name.c_str(), listed) == 0; });
}

int usable_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return CPU_COUNT(&set);
}

static mlt_service_type service_type(service_kind kind)
{
    switch (kind) {
    case service_kind::clip:
        return mlt_service_producer_type;
    case service_kind::filter:
        return mlt_service_filter_type;
    case service_kind::transition:
        return mlt_service_transition_type;
    case service_kind::link:
        return mlt_service_link_type;
    }
    return mlt_service_invalid_type;
}

// MLT's metadata says in its notes when a service cannot be rendered side by
// side ("Parallel processing ... is not supported").
static bool marked_unsafe_in_metadata(const project_service &service)
{
    mlt_repository repository = mlt_factory_repository();
    if (repository == nullptr)
        return false;
    mlt_properties metadata = mlt_repository_metadata(repository, service_type(service.kind), service.name.c_str());
    if (metadata == nullptr)
        return false;
    for (const char *field : {"notes", "description"}) {
        const char *text = mlt_properties_get(metadata, field);
        if (text != nullptr && std::strstr(text, "Parallel processing") != nullptr)
            return true;
    }
    return false;
}

// MLT lists frei0r plug-ins that are not safe to run side by side, one a
// line, optionally with the first version that is, in its own spelling of
// the name ("tehRoxx0r" for frei0r.tehroxx0r); a listed one is taken as
// unsafe in every version. The list only names the reason: a plug-in missing
// from it, or a list that cannot be read, proves nothing either way.
static bool frei0r_plugin_listed_unsafe(const std::string &plugin)
{
    const char *data = mlt_environment("MLT_DATA");
    if (data == nullptr)
        return false;
    std::ifstream list(std::string(data) + "/frei0r/not_thread_safe.txt");
    std::string line;
    while (std::getline(list, line)) {
        const std::string name = line.substr(0, line.find_first_of(" \t="));
        if (!name.empty() && name[0] != '#' && strcasecmp(name.c_str(), plugin.c_str()) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> side_by_side_services()
{
    return {std::begin(frame_by_frame_services), std::end(frame_by_frame_services)};
}

bool renders_side_by_side(const project_service &service, std::string &why_not)
{
    static const char frei0r[] = "frei0r.";
    const std::size_t prefix = sizeof frei0r - 1;
    const bool is_frei0r = strncasecmp(service.name.c_str(), frei0r, prefix) == 0;
    if (marked_unsafe_in_metadata(service) || (is_frei0r && frei0r_plugin_listed_unsafe(service.name.substr(prefix)))) {
        why_not = "MLT marks " + std::string(service_kind_name(service.kind)) + " \"" + service.name +
                  "\" unsafe to render frames side by side";
        return false;
    }
    if (!listed(frame_by_frame_services, service.name)) {
        why_not = std::string(service_kind_name(service.kind)) + " \"" + service.name +
                  "\" is not known to give the same frames rendered side by side";
        return false;
    }
    return true;
}

// Whether a clip's first frame, decoded by a producer of its own, is
// interlaced; one that cannot be decoded counts as interlaced.
static bool first_frame_interlaced(const std::string &resource)
{
    profile_handle profile(mlt_profile_init(nullptr));
    if (profile == nullptr)
        return true;
    producer_handle clip(mlt_factory_producer(profile.get(), "avformat", resource.c_str()));
    mlt_frame frame = nullptr;
    if (clip == nullptr || mlt_service_get_frame(MLT_PRODUCER_SERVICE(clip.get()), &frame, 0) != 0 || frame == nullptr)
        return true;
    mlt_image_format format = mlt_image_none;
    int width = 0, height = 0;
    uint8_t *image = nullptr;
    const bool interlaced = mlt_frame_get_image(frame, &image, &format, &width, &height, 0) != 0 ||
                            mlt_properties_get_int(MLT_FRAME_PROPERTIES(frame), "progressive") == 0;
    mlt_frame_close(frame);
    return interlaced;
}

// MLT's deinterlacer takes a frame's neighbours into its fields: side by
// side, the first frames of an interlaced clip now and then come out as from
// another method (frames 0 and 1, in one of some twenty runs at 320 x 240).
// Frames that are not interlaced it passes on untouched, as it does the field
// order, so that a project is rendered side by side only when the first frame
// of every file that MLT decodes for it is progressive. Each file is decoded
// once, however often it is cut.
static bool has_interlaced_clip(const std::vector<project_service> &services, std::string &why)
{
    std::set<std::string> seen;
    for (const project_service &service : services) {
        if (service.kind != service_kind::clip || service.resource.empty() ||
            (strcasecmp(service.name.c_str(), "avformat") != 0 &&
             strcasecmp(service.name.c_str(), "avformat-novalidate") != 0) ||
            !seen.insert(service.resource).second)
            continue;
        if (first_frame_interlaced(service.resource)) {
            why = "clip \"" + service.resource +
                  "\" is interlaced, and deinterlacing is not known to give the same frames rendered side by side";
            return true;
        }
    }
    return false;
}

// What MLT's avformat consumer has of these before any setting: real_time
// -1, a buffer of 25 frames, threads unset.
static const char avformat_real_time[] = "-1";
static const char avformat_buffer[] = "25";

// What a preset that a setting loads gave the consumer of this setting,
// nullptr for nothing.
static const char *preset_setting(mlt_producer producer, const char *name)
{
    auto group =
        static_cast<mlt_properties>(mlt_properties_get_data(MLT_PRODUCER_PROPERTIES(producer), "group", nullptr));
    return group != nullptr ? mlt_properties_get(group, name) : nullptr;
}

// A setting of the consumer's, given by name or by a preset; nullptr for
// one the user did not give and the consumer has none of by itself.
static const char *consumer_setting(mlt_consumer consumer, mlt_producer producer, const char *name)
{
    const char *value = mlt_properties_get(MLT_CONSUMER_PROPERTIES(consumer), name);
    return value != nullptr ? value : preset_setting(producer, name);
}

// Whether the user gave the consumer a setting that it has by itself, by
// name or through a preset: one left otherwise than the consumer has it
// counts as given.
static bool own_setting_given(mlt_consumer consumer, mlt_producer producer, const char *name, const char *own)
{
    const char *value = mlt_properties_get(MLT_CONSUMER_PROPERTIES(consumer), name);
    return preset_setting(producer, name) != nullptr || value == nullptr || std::strcmp(value, own) != 0;
}

// Whether the user gave the consumer real_time or threads.
static bool render_settings_given(mlt_consumer consumer, mlt_producer producer)
{
    return consumer_setting(consumer, producer, "threads") != nullptr ||
           own_setting_given(consumer, producer, "real_time", avformat_real_time);
}

static bool has_work_to_share(const std::vector<project_service> &services)
{
    return std::any_of(services.begin(), services.end(), [](const project_service &service) {
        return (service.kind == service_kind::filter || service.kind == service_kind::transition) &&
               !listed(light_services, service.name);
    });
}

// How many render threads take frames side by side, 0 for MLT's one.
static int choose_render_threads(mlt_consumer consumer, mlt_producer producer,
                                 const std::vector<project_service> &services, int processors, bool timed,
                                 std::string &why)
{
    if (render_settings_given(consumer, producer)) {
        why = "real_time or threads is set";
        return 0;
    }
    if (processors < 2) {
        why = "there is one processor";
        return 0;
    }
    // Only MLT's one render thread times its frames.
    if (timed) {
        why = "-timings asks for MLT's timing records, which its consumer keeps only for frames rendered one after "
              "another";
        return 0;
    }
    if (!has_work_to_share(services)) {
        why = "the project has no filter or transition heavier than decoding and encoding, which set the pace";
        return 0;
    }
    for (const project_service &service : services)
        if (!renders_side_by_side(service, why))
            return 0;
    if (has_interlaced_clip(services, why))
        return 0;
    why = "every service gives the same frames rendered side by side";
    return std::min(processors, most_render_threads);
}

// FFV1 is lossless: however its frames are cut into slices, they decode to
// the same pixels. MLT's default asks for FFV1 version 1, one slice a frame,
// which one thread encodes while the others wait on it; version 3 in 24
// slices lets the codec's threads share each frame. Measured on 5
// processors against melt (bench/renderer.sh, two runs of 3 paired rounds):
// 0.77-0.78 and 0.81-0.83 of melt's wall time at 1080p and 720p with no
// filter, 0.85-0.92 with brightness. Beside frames rendered side by side
// the processors are busy already, and slices cost time (1.06 of the wall
// time without them, 1080p, three filters, 5 paired rounds): they are
// chosen only for a render as asked. The codec refuses 24 slices of a frame
// much smaller than 64 x 64, and MLT then crashes, so such frames keep one
// slice.
static const int ffv1_slices = 24;
static const int ffv1_smallest_side = 64;

static int choose_encoder_slices(mlt_consumer consumer, mlt_producer producer, int processors, int render_threads)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    const char *codec = consumer_setting(consumer, producer, "vcodec");
    if (codec == nullptr || std::strcmp(codec, "ffv1") != 0 || processors < 2 || render_threads > 0)
        return 0;
    for (const char *setting : {"level", "slices", "threads"})
        if (consumer_setting(consumer, producer, setting) != nullptr)
            return 0;
    if (mlt_properties_get_int(properties, "width") < ffv1_smallest_side ||
        mlt_properties_get_int(properties, "height") < ffv1_smallest_side)
        return 0;
    return ffv1_slices;
}

render_choice choose_render(mlt_consumer consumer, mlt_producer producer, const std::vector<project_service> &services,
                            int processors, bool timed)
{
    render_choice choice;
    const char *id = mlt_properties_get(MLT_CONSUMER_PROPERTIES(consumer), "mlt_service");
    // The file consumer is the one whose frames are known to come out the
    // same; others show or pass on frames, where speed is not the point.
    if (id == nullptr || std::strcmp(id, "avformat") != 0) {
        choice.reason = "the consumer is not avformat";
        return choice;
    }
    choice.render_threads = choose_render_threads(consumer, producer, services, processors, timed, choice.reason);
    // MLT's render threads fill the consumer's whole buffer, 25 frames by
    // default, each frame with every image its filters made; one frame a
    // thread keeps them as busy (measured on 5 processors against melt,
    // 1080p, three filters, with the images handed back as below: peak
    // memory 1.42 of melt's to ProRes, from 2.19 with MLT's buffer, and 1.22
    // to x264, from 1.46; wall time 0.45-0.48 to x264, as before).
    if (choice.render_threads > 0 && !own_setting_given(consumer, producer, "buffer", avformat_buffer))
        choice.frames_ahead = choice.render_threads;
    choice.encoder_slices = choose_encoder_slices(consumer, producer, processors, choice.render_threads);
    return choice;
}

// A frame's image is larger than this from 640 x 400 up.
static const int large_allocation = 1 << 20;

void apply_render_choice(mlt_consumer consumer, const render_choice &choice)
{
    mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
    // A negative real_time renders with that many threads and drops no frame.
    if (choice.render_threads > 0)
        mlt_properties_set_int(properties, "real_time", -choice.render_threads);
    if (choice.frames_ahead > 0)
        mlt_properties_set_int(properties, "buffer", choice.frames_ahead);
    // Each render thread frees its frames' images into a heap of its own,
    // which keeps them for the next ones however few it then needs; images
    // of a megabyte or more go straight back to the system instead.
    if (choice.render_threads > 0)
        mallopt(M_MMAP_THRESHOLD, large_allocation);
    // Slices need FFV1 version 3; the consumer hands both to the codec.
    if (choice.encoder_slices > 0) {
        mlt_properties_set_int(properties, "level", 3);
        mlt_properties_set_int(properties, "slices", choice.encoder_slices);
    }
}

void report_render_choice(std::FILE *stream, const render_choice &choice)
{
    // The reason may hold a service name from a project file.
    const std::string reason = escaped_name(choice.reason);
    if (choice.render_threads > 0)
        std::fprintf(stream, "Rendering %d frames side by side: %s\n", choice.render_threads, reason.c_str());
    else
        std::fprintf(stream, "Rendering as asked: %s\n", reason.c_str());
    if (choice.encoder_slices > 0)
        std::fprintf(stream,
                     "Encoding FFV1 version 3 in %d slices side by side: it is lossless, its frames decode the same\n",
                     choice.encoder_slices);
}
