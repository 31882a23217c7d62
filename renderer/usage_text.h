// SPDX-License-Identifier: MIT
// The texts the renderer answers a command line with.
#pragma once

#include <cstdio>

// Writes the twelve-line usage text to the stream.
void write_usage(std::FILE *stream);

// Writes the usage text and then every option the program reads, one a line.
void write_help(std::FILE *stream);

// Writes the program's release and MLT's, one line each.
void write_version(std::FILE *stream);
