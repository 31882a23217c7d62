// SPDX-License-Identifier: MIT
#include "audio_session.h"

audio_session::~audio_session()
{
    if (context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    // The result of closing is of no use this late: the report is written.
    if (device != nullptr)
        alcCloseDevice(device);
}
