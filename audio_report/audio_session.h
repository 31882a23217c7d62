// SPDX-License-Identifier: MIT
// The device and context one run holds.
#pragma once

#include <AL/alc.h>

// Whatever is held when the run ends is released: the context made
// non-current and destroyed first, the device closed after it.
struct audio_session {
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;

    audio_session() = default;
    audio_session(const audio_session &) = delete;
    audio_session &operator=(const audio_session &) = delete;
    ~audio_session();
};
