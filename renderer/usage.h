// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// Writes the twelve-line usage text to the stream.
void write_usage(std::FILE *stream);
