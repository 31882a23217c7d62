// SPDX-License-Identifier: MIT
#include "inigo_service.h"

// A request for "inigo" reaches a callback that makes "melt" instead, passing the profile and
// arguments on unchanged.
static void *make_inigo_producer(mlt_profile profile, mlt_service_type, const char *, const void *args)
{
    return mlt_factory_producer(profile, "melt", args);
}

void register_inigo_service(mlt_repository repository)
{
    mlt_repository_register(repository, mlt_service_producer_type, "inigo", make_inigo_producer);
}
