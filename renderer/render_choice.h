// SPDX-License-Identifier: MIT
// The renderer's own choice of how to render a project faster than MLT's
// default render, never at the cost of a frame: several of MLT's render
// threads working on frames side by side, where every service of the
// project is known to give the same frames that way and the render has work
// for them, and a lossless encoder's slices encoded side by side.
#pragma once

#include <cstdio>
#include <framework/mlt.h>
#include <string>
#include <vector>

#include "mlt_project.h"

struct render_choice {
    int render_threads = 0; // frames rendered side by side; 0: the render as it was asked for
    std::string reason;     // why, in words
    int frames_ahead = 0;   // the consumer's buffer of rendered frames; 0: as the consumer has it
    int encoder_slices = 0; // FFV1 slices each frame is encoded in; 0: as the consumer has it
};

// The processors this process may run on.
int usable_processors();

// Chooses for a consumer that has all its settings and the project it
// renders; services are all those MLT made for the project; timed: MLT's
// timing records are asked for.
render_choice choose_render(mlt_consumer consumer, mlt_producer producer, const std::vector<project_service> &services,
                            int processors, bool timed);

// Sets the consumer up as chosen.
void apply_render_choice(mlt_consumer consumer, const render_choice &choice);

// Says what was chosen and why, in a line for each choice.
void report_render_choice(std::FILE *stream, const render_choice &choice);

// Whether MLT gives a service's frames unchanged when they are rendered side
// by side: one known to make each frame from its own position alone, which
// MLT does not mark unsafe for that either; why not when it is not. Names
// are compared in any letter case.
bool renders_side_by_side(const project_service &service, std::string &why_not);

// The services known to make each frame from its own position alone, by
// MLT's names for them.
std::vector<std::string> side_by_side_services();
