// SPDX-License-Identifier: MIT
// Owners for the MLT objects of a run. Declared in the order they are made,
// they are closed in the reverse order: consumer, producer, profile, factory.
#pragma once

#include <framework/mlt.h>
#include <memory>

void close_mlt_factory();

struct mlt_factory_session {
    mlt_repository repository;

    explicit mlt_factory_session(mlt_repository made) : repository(made) {}
    mlt_factory_session(const mlt_factory_session &) = delete;
    mlt_factory_session &operator=(const mlt_factory_session &) = delete;
    ~mlt_factory_session() { close_mlt_factory(); }
};

struct profile_closer {
    void operator()(mlt_profile profile) const { mlt_profile_close(profile); }
};
struct producer_closer {
    void operator()(mlt_producer producer) const { mlt_producer_close(producer); }
};
struct consumer_closer {
    void operator()(mlt_consumer consumer) const { mlt_consumer_close(consumer); }
};

using profile_handle = std::unique_ptr<mlt_profile_s, profile_closer>;
using producer_handle = std::unique_ptr<mlt_producer_s, producer_closer>;
using consumer_handle = std::unique_ptr<mlt_consumer_s, consumer_closer>;
