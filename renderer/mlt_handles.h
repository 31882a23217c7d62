// Owners for the MLT objects of a run. Declared in the order they are made,
// they are closed in the reverse order: consumer, producer, profile, factory.
#pragma once

#include <framework/mlt.h>

struct mlt_factory_session {
    mlt_repository repository;

    explicit mlt_factory_session(mlt_repository made) : repository(made) {}
    mlt_factory_session(const mlt_factory_session &) = delete;
    mlt_factory_session &operator=(const mlt_factory_session &) = delete;
    ~mlt_factory_session() { mlt_factory_close(); }
};

struct profile_handle {
    mlt_profile profile = nullptr;

    profile_handle() = default;
    profile_handle(const profile_handle &) = delete;
    profile_handle &operator=(const profile_handle &) = delete;
    ~profile_handle()
    {
        if (profile != nullptr)
            mlt_profile_close(profile);
    }
};

struct producer_handle {
    mlt_producer producer = nullptr;

    producer_handle() = default;
    producer_handle(const producer_handle &) = delete;
    producer_handle &operator=(const producer_handle &) = delete;
    ~producer_handle()
    {
        if (producer != nullptr)
            mlt_producer_close(producer);
    }
};

struct consumer_handle {
    mlt_consumer consumer = nullptr;

    consumer_handle() = default;
    consumer_handle(const consumer_handle &) = delete;
    consumer_handle &operator=(const consumer_handle &) = delete;
    ~consumer_handle()
    {
        if (consumer != nullptr)
            mlt_consumer_close(consumer);
    }
};

inline void close_consumer(consumer_handle &handle)
{
    if (handle.consumer != nullptr)
        mlt_consumer_close(handle.consumer);
    handle.consumer = nullptr;
}
