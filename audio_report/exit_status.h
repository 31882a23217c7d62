// SPDX-License-Identifier: MIT
// The exit statuses of audioreport.
#pragma once

#include <AL/alc.h>

constexpr int exit_success = 0;
constexpr int exit_no_device = 255;
constexpr int exit_no_context = 254;
constexpr int exit_failure = 1; // the report could not be written, or see alc_error_status
constexpr int exit_usage = 1;   // a refused command line

// The status for an ALC error code: its low eight bits, or exit_failure when
// those are 0, so that a failed query never ends the run as a success.
int alc_error_status(ALCenum code);
