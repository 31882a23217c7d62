// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cstring>
#include <framework/mlt.h>
#include <utility>

#include "boingle_version.h"
#include "run_options.h"

void write_usage(std::FILE *stream)
{
    // The continuation lines are indented by 13 spaces whatever the program is called.
    std::fputs("Usage: reelwright_renderer [ -group [ name=value ]* ]\n"
               "             [ -consumer id[:arg] [ name=value ]* ]\n"
               "             [ -filter filter[:arg] [ name=value ] * ]\n"
               "             [ -attach filter[:arg] [ name=value ] * ]\n"
               "             [ -mix length [ -mixer transition ]* ]\n"
               "             [ -transition id[:arg] [ name=value ] * ]\n"
               "             [ -blank frames ]\n"
               "             [ -track ]\n"
               "             [ -split relative-frame ]\n"
               "             [ -join clips ]\n"
               "             [ -repeat times ]\n"
               "             [ producer [ name=value ] * ]+\n",
               stream);
}

void write_version(std::FILE *stream)
{
    write_version_line(stream, "reelwright_renderer");
    std::fprintf(stream, "MLT %s\n", mlt_version_get_string());
}

// A "-serialise" name that the project is saved in: one that holds ".inigo"
// anywhere, or ends in ".melt" as with MLT's own tool.
static bool names_project_file(const char *name)
{
    const std::size_t length = std::strlen(name);
    return std::strstr(name, ".inigo") != nullptr || (length >= 5 && std::strcmp(name + length - 5, ".melt") == 0);
}

// The operand of the last option with this name, of those that name a
// project file if `project_names_only`; the operand is stepped over, so it is
// never taken for an option itself.
static std::optional<std::string> find_last_operand(int count, char *const *args, const char *option,
                                                    bool project_names_only)
{
    std::optional<std::string> operand;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], option) != 0)
            continue;
        if (i + 1 >= count)
            break;
        i++;
        if (!project_names_only || names_project_file(args[i]))
            operand = args[i];
    }
    return operand;
}

std::optional<std::string> find_project_file_name(int count, char *const *args)
{
    return find_last_operand(count, args, "-serialise", true);
}

std::optional<std::string> find_profile_name(int count, char *const *args)
{
    return find_last_operand(count, args, "-profile", false);
}

renderer_arguments scan_arguments(int count, char *const *args)
{
    renderer_arguments scanned;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], "-consumer") == 0) {
            consumer_request request;
            // The consumer text is taken whatever it looks like.
            if (i + 1 < count)
                request.text = args[++i];
            while (i + 1 < count && is_setting(args[i + 1]))
                request.settings.push_back(args[++i]);
            scanned.consumers.push_back(std::move(request));
        } else if (std::strcmp(args[i], "-serialise") == 0) {
            i++;
        } else if (!is_run_option(args[i])) {
            scanned.project_text.push_back(args[i]);
        }
    }
    return scanned;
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
