// SPDX-License-Identifier: MIT
// The renderer's own reading of its arguments, and the texts it answers a
// command line with; everything else in the arguments is the "inigo"
// producer's business.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Writes the twelve-line usage text to the stream.
void write_usage(std::FILE *stream);

// Writes the usage text and then every option the program reads, one a line.
void write_help(std::FILE *stream);

// Writes the program's release and MLT's, one line each.
void write_version(std::FILE *stream);

// Whether the "-serialise" at index i has a name after it: an argument that
// does not begin with a dash, as MLT's own tool reads it. Without one, the
// project text goes to standard output.
// args holds the count arguments after the program name.
bool serialise_has_operand(int count, char *const *args, int i);

// Of the "-serialise" options that have no name or one that contains
// ".inigo" or ends in ".melt", the last one decides: its name, or none.
std::optional<std::string> find_project_file_name(int count, char *const *args);
// Whether that one has no name.
bool writes_project_to_standard_output(int count, char *const *args);

// Whether a project text in that file holds the "-consumer" options too, as
// MLT's own tool writes them in a ".melt" file.
bool project_text_holds_consumers(const std::string &name);

// The operand of the last "-profile", if any; a "-profile" that is the last
// argument names nothing.
std::optional<std::string> find_profile_name(int count, char *const *args);

// One "-consumer": its consumer text (none when it is the last argument) and
// the name=value settings that follow it.
struct consumer_request {
    const char *text = nullptr;
    std::vector<const char *> settings;
};

// The arguments as the renderer acts on them, in order: every "-consumer"
// with its text and settings, and the arguments a project text holds (all but
// those, "-serialise" with its operand, and the options of run_options.h).
struct renderer_arguments {
    std::vector<consumer_request> consumers;
    std::vector<const char *> project_text;
    std::vector<const char *> text_with_consumers; // the project text with each "-consumer" in its place
};

renderer_arguments scan_arguments(int count, char *const *args);

// A consumer text "id[:arg]" split at its first colon.
struct consumer_name {
    std::optional<std::string> id;
    std::optional<std::string> arg;
};

// No text gives neither id nor argument, so that MLT picks its default consumer.
consumer_name split_consumer_text(const char *text);

// Whether an argument is a name=value setting.
bool is_setting(const char *arg);
