// SPDX-License-Identifier: MIT
#include "service_files.h"

#include <sys/stat.h>

namespace {

struct tree_walk {
    std::vector<mlt_service> seen;
    std::vector<std::string> files;
};

bool is_regular_file(const char *name)
{
    struct stat file;
    return name != nullptr && name[0] != '\0' && stat(name, &file) == 0 && S_ISREG(file.st_mode);
}

void note_files_of(mlt_service service, tree_walk &walk)
{
    mlt_properties properties = MLT_SERVICE_PROPERTIES(service);
    for (const char *key : {"resource", "luma"}) {
        const char *name = mlt_properties_get(properties, key);
        if (is_regular_file(name))
            walk.files.emplace_back(name);
    }
}

void walk_service(mlt_service service, tree_walk &walk);

void walk_producer(mlt_producer producer, tree_walk &walk)
{
    if (producer != nullptr)
        walk_service(MLT_PRODUCER_SERVICE(producer), walk);
}

// Every service reached from this one: its filters, what it takes its
// frames from, and the tracks, clips and links it is made of.
void walk_service(mlt_service service, tree_walk &walk)
{
    if (service == nullptr)
        return;
    for (mlt_service seen : walk.seen)
        if (seen == service)
            return;
    walk.seen.push_back(service);
    const mlt_service_type type = mlt_service_identify(service);
    if (type == mlt_service_filter_type || type == mlt_service_transition_type)
        note_files_of(service, walk);
    for (int i = 0; i < mlt_service_filter_count(service); i++)
        walk_service(MLT_FILTER_SERVICE(mlt_service_filter(service, i)), walk);
    walk_service(mlt_service_producer(service), walk);
    switch (type) {
    case mlt_service_tractor_type:
        walk_service(MLT_MULTITRACK_SERVICE(mlt_tractor_multitrack(MLT_TRACTOR(service))), walk);
        break;
    case mlt_service_multitrack_type: {
        mlt_multitrack tracks = MLT_MULTITRACK(service);
        for (int i = 0; i < mlt_multitrack_count(tracks); i++)
            walk_producer(mlt_multitrack_track(tracks, i), walk);
        break;
    }
    case mlt_service_playlist_type: {
        mlt_playlist playlist = MLT_PLAYLIST(service);
        for (int i = 0; i < mlt_playlist_count(playlist); i++)
            walk_producer(mlt_playlist_get_clip(playlist, i), walk);
        break;
    }
    case mlt_service_chain_type: {
        mlt_chain chain = MLT_CHAIN(service);
        walk_producer(mlt_chain_get_source(chain), walk);
        for (int i = 0; i < mlt_chain_link_count(chain); i++)
            walk_service(MLT_LINK_SERVICE(mlt_chain_link(chain, i)), walk);
        break;
    }
    default:
        break;
    }
    if (type == mlt_service_producer_type || type == mlt_service_chain_type || type == mlt_service_playlist_type ||
        type == mlt_service_tractor_type) {
        mlt_producer producer = MLT_PRODUCER(service);
        if (mlt_producer_is_cut(producer))
            walk_producer(mlt_producer_cut_parent(producer), walk);
    }
}

} // namespace

std::vector<std::string> filter_and_transition_files(mlt_producer producer)
{
    tree_walk walk;
    walk_producer(producer, walk);
    return walk.files;
}
