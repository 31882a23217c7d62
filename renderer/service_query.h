// SPDX-License-Identifier: MIT
// The answers to "-query": the services, profiles and presets in MLT's
// repository, and the metadata of one of them, in the text MLT's own
// command-line tool prints for the same question.
#pragma once

#include <cstdio>
#include <framework/mlt.h>
#include <optional>
#include <string>

// Writes the answer to the operand (none: the overview of every kind of
// service) to out and flushes it. out is standard output, where the avformat
// consumer prints its lists of formats and codecs itself. False when there
// is nothing to answer with, or writing failed; failure then says why.
bool write_query_answer(std::FILE *out, mlt_repository repository, const std::optional<std::string> &operand,
                        std::string &failure);
