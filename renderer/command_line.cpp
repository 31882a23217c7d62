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

void write_help(std::FILE *stream)
{
    write_usage(stream);
    std::fputs("Options, read where a whole argument is one of these:\n"
               "  -attach filter[:arg] [name=value]*        filter the output of what comes before\n"
               "  -attach-cut filter[:arg] [name=value]*    filter the last cut\n"
               "  -attach-track filter[:arg] [name=value]*  filter the current track\n"
               "  -attach-clip filter[:arg] [name=value]*   filter the last clip\n"
               "  -audio-track | -hide-video                start a track that gives sound only\n"
               "  -video-track | -hide-audio                start a track that gives pictures only\n"
               "  -null-track | -hide-track                 start a track that gives neither\n"
               "  -blank frames                             put that many empty frames on the track\n"
               "  -chain id[:arg] [name=value]*             add a clip as a chain that links act on\n"
               "  -link id[:arg] [name=value]*              add a link to the last chain\n"
               "  -consumer id[:arg] [name=value]*          render through this consumer\n"
               "  -filter filter[:arg] [name=value]*        filter the current track\n"
               "  -group [name=value]*                      give these settings to each clip that follows\n"
               "  -join clips                               join the last clips into one cut\n"
               "  -mix length                               mix the last two cuts over length frames\n"
               "  -mixer transition[:arg] [name=value]*     the transition of the last mix\n"
               "  -remove                                   remove the last cut\n"
               "  -repeat times                             repeat the last cut\n"
               "  -split relative-frame                     cut the last cut in two\n"
               "  -swap                                     swap the last two cuts\n"
               "  -track                                    start a new track\n"
               "  -transition id[:arg] [name=value]*        put a transition between tracks\n"
               "  -profile name                             the frame size, rate and more (an MLT profile\n"
               "                                            or a profile file)\n"
               "  -serialise [name]                         save the arguments in a .inigo or .melt file,\n"
               "                                            or write them to standard output\n"
               "  -repository directory                     load MLT's modules from this directory\n"
               "  -stall-limit seconds                      end a render MLT makes no progress on for so long\n"
               "  -no-speedup                               render as MLT's own tool does, with none of\n"
               "                                            this program's own choices for speed\n"
               "  -progress                                 show the frames rendered, terminal or not\n"
               "  -silent                                   show no progress\n"
               "  -quiet | -verbose | -debug | -timings     MLT's log level (-quiet also shows no\n"
               "                                            progress; -timings adds timing records)\n"
               "  -query                                    list MLT's services\n"
               "  -query consumers | consumer=id            list consumers, or describe one\n"
               "  -query filters | filter=id                list filters, or describe one\n"
               "  -query producers | producer=id            list producers, or describe one\n"
               "  -query transitions | transition=id        list transitions, or describe one\n"
               "  -query profiles | profile=id              list profiles, or describe one\n"
               "  -query presets | preset=id                list presets, or describe one\n"
               "  -query formats | audio_codecs | video_codecs\n"
               "                                            list what the avformat module can write\n"
               "  -help                                     show this text\n"
               "  -version                                  show the program's and MLT's versions\n"
               "While rendering with a terminal as standard input: q stops, space pauses and resumes.\n",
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

bool serialise_has_operand(int count, char *const *args, int i)
{
    return i + 1 < count && args[i + 1][0] != '-';
}

// The last "-serialise" that has no name or names a project file: 1 + the
// index of its name, 0 when it has none, -1 when there is no such option.
static int find_project_serialise(int count, char *const *args)
{
    int found = -1;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], "-serialise") != 0)
            continue;
        if (!serialise_has_operand(count, args, i)) {
            found = 0;
            continue;
        }
        i++;
        if (names_project_file(args[i]))
            found = i + 1;
    }
    return found;
}

std::optional<std::string> find_project_file_name(int count, char *const *args)
{
    const int found = find_project_serialise(count, args);
    if (found <= 0)
        return std::nullopt;
    return std::string(args[found - 1]);
}

bool writes_project_to_standard_output(int count, char *const *args)
{
    return find_project_serialise(count, args) == 0;
}

bool project_text_holds_consumers(const std::string &name)
{
    return name.size() >= 5 && name.compare(name.size() - 5, 5, ".melt") == 0;
}

std::optional<std::string> find_profile_name(int count, char *const *args)
{
    std::optional<std::string> operand;
    // The operand is stepped over, so it is never taken for the option itself.
    for (int i = 0; i + 1 < count; i++)
        if (std::strcmp(args[i], "-profile") == 0)
            operand = args[++i];
    return operand;
}

renderer_arguments scan_arguments(int count, char *const *args)
{
    renderer_arguments scanned;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], "-consumer") == 0) {
            const int first = i;
            consumer_request request;
            // The consumer text is taken whatever it looks like.
            if (i + 1 < count)
                request.text = args[++i];
            while (i + 1 < count && is_setting(args[i + 1]))
                request.settings.push_back(args[++i]);
            scanned.text_with_consumers.push_back(args[first]);
            if (request.text != nullptr)
                scanned.text_with_consumers.push_back(request.text);
            scanned.text_with_consumers.insert(scanned.text_with_consumers.end(), request.settings.begin(),
                                               request.settings.end());
            scanned.consumers.push_back(std::move(request));
        } else if (std::strcmp(args[i], "-serialise") == 0) {
            if (serialise_has_operand(count, args, i))
                i++;
        } else if (!is_run_option(args[i])) {
            scanned.project_text.push_back(args[i]);
            scanned.text_with_consumers.push_back(args[i]);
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
