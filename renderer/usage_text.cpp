// SPDX-License-Identifier: MIT
#include "usage_text.h"

#include <framework/mlt.h>

#include "boingle_version.h"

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
