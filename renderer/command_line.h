// The renderer's own reading of its arguments; everything else in them is
// the "inigo" producer's business.
#pragma once

#include <optional>
#include <string>

// The operand of the last "-serialise" whose operand contains ".inigo", if any.
// args holds the count arguments after the program name.
std::optional<std::string> find_project_file_name(int count, char *const *args);

// A consumer text "id[:arg]" split at its first colon.
struct consumer_name {
    std::optional<std::string> id;
    std::optional<std::string> arg;
};

// No text gives neither id nor argument, so that MLT picks its default consumer.
consumer_name split_consumer_text(const char *text);

// Whether an argument is a name=value setting.
bool is_setting(const char *arg);
