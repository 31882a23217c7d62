// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

struct level_option {
    const char *name;
    int level;
};

} // namespace

static const level_option level_options[] = {
    {"-quiet", MLT_LOG_QUIET},
    {"-verbose", MLT_LOG_VERBOSE},
    {"-debug", MLT_LOG_DEBUG},
    {"-timings", MLT_LOG_TIMINGS},
};

// The options of how the run goes that take no operand; none of them
// belongs to a saved project.
static const char *const flag_options[] = {"-quiet", "-verbose", "-debug",      "-silent", "-progress",
                                           "-help",  "-version", "-no-speedup", "-timings"};

static bool is_option(const char *arg, const char *name)
{
    return std::strcmp(arg, name) == 0;
}

static bool is_flag_option(const char *arg)
{
    for (const char *name : flag_options)
        if (is_option(arg, name))
            return true;
    return false;
}

static void read_flag_option(command_line &line, const char *arg)
{
    for (const level_option &option : level_options)
        if (is_option(arg, option.name))
            line.log_level = option.level;
    if (is_option(arg, "-quiet") || is_option(arg, "-silent"))
        line.silent = true;
    else if (is_option(arg, "-progress"))
        line.progress = true;
    else if (is_option(arg, "-no-speedup"))
        line.speedup = false;
    else if (is_option(arg, "-version") && line.standard == standard_option::none && !line.query)
        line.standard = standard_option::version;
}

// Whole seconds in decimal digits, nothing else, within the range.
static bool read_stall_limit(const char *text, long &seconds)
{
    if (*text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > longest_stall_limit_seconds)
        return false;
    seconds = value;
    return true;
}

// A "-serialise" name that the project is saved in: one that holds ".inigo"
// anywhere, or ends in ".melt" as with MLT's own tool.
static bool names_project_file(const char *name)
{
    const std::size_t length = std::strlen(name);
    return std::strstr(name, ".inigo") != nullptr || (length >= 5 && std::strcmp(name + length - 5, ".melt") == 0);
}

// A "-serialise" followed by operand, or by nothing: the last one that has
// no name (an argument that begins with a dash, as MLT's own tool reads it)
// or names a project file decides where the project is saved.
static void note_serialise(command_line &line, const char *operand)
{
    if (operand == nullptr || operand[0] == '-') {
        line.save = save_target::standard_output;
    } else if (names_project_file(operand)) {
        line.save = save_target::file;
        line.save_name = operand;
    }
}

// An argument for MLT that a project text holds too.
static void add_project_argument(command_line &line, char *arg)
{
    line.project_args.push_back(arg);
    line.project_text.push_back(arg);
    line.text_with_consumers.push_back(arg);
}

command_line read_command_line(int count, char *const *args)
{
    command_line line;
    if (count == 1 && is_option(args[0], "-help"))
        line.standard = standard_option::help;
    // Settings after a "-consumer" are its own until another argument comes.
    bool consumer_open = false;
    for (int i = 0; i < count; i++) {
        char *arg = args[i];
        char *operand = i + 1 < count ? args[i + 1] : nullptr;
        // Neither these nor their operands are MLT's; a consumer's settings
        // may go on after them.
        if (is_option(arg, "-stall-limit")) {
            const char *limit = operand != nullptr ? operand : "";
            if (!read_stall_limit(limit, line.stall_limit_seconds) && !line.bad_stall_limit)
                line.bad_stall_limit = limit;
            i++;
            continue;
        }
        if (is_option(arg, "-repository")) {
            if (operand != nullptr)
                line.repository = operand;
            i++;
            continue;
        }
        if (consumer_open && is_setting(arg)) {
            line.consumers.back().settings.push_back(arg);
            line.project_args.push_back(arg);
            line.text_with_consumers.push_back(arg);
            continue;
        }
        consumer_open = false;
        if (is_option(arg, "-consumer")) {
            consumer_request request;
            line.project_args.push_back(arg);
            line.text_with_consumers.push_back(arg);
            // The consumer text is taken whatever it looks like. Its own
            // operand left among the clips, a "-serialise" taken for one
            // still says where the project is saved.
            if (operand != nullptr) {
                request.text = operand;
                line.project_args.push_back(operand);
                line.text_with_consumers.push_back(operand);
                i++;
                if (is_option(operand, "-serialise"))
                    note_serialise(line, i + 1 < count ? args[i + 1] : nullptr);
            }
            line.consumers.push_back(std::move(request));
            consumer_open = true;
        } else if (is_option(arg, "-serialise")) {
            note_serialise(line, operand);
            // MLT is not given a "-serialise" without a name, or it would
            // take the next argument for one.
            if (operand == nullptr || operand[0] == '-')
                continue;
            line.project_args.push_back(arg);
            line.project_args.push_back(operand);
            i++;
        } else if (is_option(arg, "-profile")) {
            add_project_argument(line, arg);
            if (operand != nullptr) {
                line.profile_name = std::string(operand);
                add_project_argument(line, operand);
                i++;
            }
        } else if (is_option(arg, "-query") && line.standard == standard_option::none && !line.query) {
            line.query = true;
            add_project_argument(line, arg);
            // As with MLT's own tool, an option after "-query" is no operand of it.
            if (operand != nullptr && operand[0] != '-') {
                line.query_operand = std::string(operand);
                add_project_argument(line, operand);
                i++;
            }
        } else if (is_flag_option(arg)) {
            read_flag_option(line, arg);
            line.project_args.push_back(arg);
        } else {
            add_project_argument(line, arg);
        }
    }
    line.project_count = static_cast<int>(line.project_args.size());
    // MLT's producer for command lines looks past the end of the list after
    // an option that lacks its operand, as a trailing "-consumer" does.
    line.project_args.insert(line.project_args.end(), {nullptr, nullptr, nullptr});
    return line;
}

bool project_text_holds_consumers(const std::string &name)
{
    return name.size() >= 5 && name.compare(name.size() - 5, 5, ".melt") == 0;
}

consumer_name split_consumer_text(const char *text)
{
    consumer_name name;
    if (text == nullptr)
        return name;
    const char *colon = std::strchr(text, ':');
    if (colon == nullptr) {
        name.id = text;
    } else {
        name.id = std::string(text, colon);
        name.arg = std::string(colon + 1);
    }
    return name;
}

bool is_setting(const char *arg)
{
    return std::strchr(arg, '=') != nullptr;
}
