// SPDX-License-Identifier: MIT
// The renderer's command line, read in one pass: how the run goes (MLT's
// log, the progress shown, the stall limit, the runs that answer a question
// instead of rendering), what the project is (the arguments the "inigo"
// producer takes, the consumers, the profile) and where the project is
// saved. Everything else in the arguments is the "inigo" producer's
// business.
#pragma once

#include <framework/mlt.h>
#include <optional>
#include <string>
#include <vector>

#include "boingle_version.h"

// How long a render may go on without any progress from MLT, unless
// "-stall-limit" says otherwise, and the longest it may say.
constexpr long default_stall_limit_seconds = 60;
constexpr long longest_stall_limit_seconds = 86400;

// One "-consumer": its consumer text (none when it is the last argument) and
// the name=value settings that follow it.
struct consumer_request {
    const char *text = nullptr;
    std::vector<const char *> settings;
};

// Where the project is saved instead of rendered: the last "-serialise"
// that has no name (an argument that does not begin with a dash, as MLT's
// own tool reads it) or one that contains ".inigo" or ends in ".melt".
enum class save_target { none, standard_output, file };

struct command_line {
    // How the run goes. Of "-version" and "-query", the first one given
    // answers instead of a render; "-help" counts only as the one argument,
    // as "--help" does.
    standard_option standard = standard_option::none; // "-help" or "-version"
    bool query = false;
    std::optional<std::string> query_operand;               // what "-query" asks about; none for the overview
    int log_level = MLT_LOG_WARNING;                        // of the last "-quiet", "-verbose" or "-debug"
    bool progress = false;                                  // "-progress": frame records, terminal or not
    bool silent = false;                                    // "-silent" or "-quiet": no progress shown at all
    long stall_limit_seconds = default_stall_limit_seconds; // of the last "-stall-limit"
    // The operand of a "-stall-limit" that gives no whole number of seconds
    // from 1 to the longest, "" when it has none.
    std::optional<std::string> bad_stall_limit;
    std::optional<std::string> repository; // "-repository": the directory of MLT's modules
    bool speedup = true;                   // false with "-no-speedup": rendered as MLT's own tool renders

    // The arguments for the "inigo" producer: all but each "-stall-limit"
    // and "-repository" with its operand, which MLT would take for a clip,
    // and each "-serialise" without a name, for which MLT would take the
    // next argument; ended by null entries as MLT expects its lists.
    std::vector<char *> project_args;
    int project_count = 0; // those before the null entries

    // The arguments as the renderer acts on them, in order: every
    // "-consumer" with its text and settings, and the arguments a project
    // text holds (all but those, "-serialise" with its operand, and the
    // options of how the run goes).
    std::vector<consumer_request> consumers;
    std::vector<const char *> project_text;
    std::vector<const char *> text_with_consumers; // the project text with each "-consumer" in its place

    // The operand of the last "-profile"; a "-profile" that is the last
    // argument names nothing.
    std::optional<std::string> profile_name;

    save_target save = save_target::none;
    std::string save_name; // for save_target::file
};

// args holds the count arguments after the program name, which the result
// points into. The operands of "-consumer", "-serialise", "-profile",
// "-stall-limit" and "-repository" are taken whatever they look like, and so
// never taken for an option.
command_line read_command_line(int count, char *const *args);

// Whether a project text in that file holds the "-consumer" options too, as
// MLT's own tool writes them in a ".melt" file.
bool project_text_holds_consumers(const std::string &name);

// A consumer text "id[:arg]" split at its first colon.
struct consumer_name {
    std::optional<std::string> id;
    std::optional<std::string> arg;
};

// No text gives neither id nor argument, so that MLT picks its default consumer.
consumer_name split_consumer_text(const char *text);

// Whether an argument is a name=value setting.
bool is_setting(const char *arg);
