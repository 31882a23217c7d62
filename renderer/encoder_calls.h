// SPDX-License-Identifier: MIT
// What ffmpeg's encoders and muxers answer MLT's avformat consumer. The
// consumer goes on after an encoder or a muxer has refused its settings
// (an unknown preset, a number of slices the codec cannot take, a format
// whose header cannot be written) and then crashes on what was never made;
// and it only logs a frame the encoder refused. The program's own
// avcodec_open2(), avformat_write_header(), avcodec_send_frame(),
// av_interleaved_write_frame() and av_write_trailer() (exported, as
// pthread_create is) pass each call on to ffmpeg's and note the first
// failure while a watch is on. After a refused open or header, the thread
// that made the call is held where it is for the rest of the process,
// instead of going on into the crash.
#pragma once

#include <optional>
#include <string>

enum class encoder_step { open_encoder, write_header, encode, write_packet, write_trailer };

struct encoder_failure {
    encoder_step step;
    std::string encoder; // the encoder's name, for open_encoder
    std::string reason;  // ffmpeg's text for its error code
    bool held = false;   // the calling thread is held: the consumer cannot go on, nor be stopped
};

// Notes failures from now on.
void watch_encoder_calls();

// The first failure noted.
std::optional<encoder_failure> first_encoder_failure();

// Whether a thread is held after a refused open or header.
bool encoder_thread_held();
