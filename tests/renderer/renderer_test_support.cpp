// SPDX-License-Identifier: MIT
#include "renderer_test_support.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

const char *const usage_text = "Usage: reelwright_renderer [ -group [ name=value ]* ]\n"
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
                               "             [ producer [ name=value ] * ]+\n";

// MLT and its modules leak at exit; the suppressions name MLT's own functions,
// which LeakSanitizer only sees with full stack unwinding (MLT is built
// without frame pointers). Both settings matter only to sanitizer builds.
static std::vector<std::string> sanitizer_env()
{
    const char *inherited = std::getenv("ASAN_OPTIONS");
    std::string asan = inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" : "";
    return {"ASAN_OPTIONS=" + asan + "fast_unwind_on_malloc=0",
            std::string("LSAN_OPTIONS=suppressions=") + MLT_LSAN_SUPPRESSIONS + ":print_suppressions=0"};
}

program_result run_renderer(const renderer_run &run)
{
    program_run program;
    program.program = RENDERER;
    program.args = run.args;
    program.files = run.files;
    program.links = run.links;
    program.dir = run.dir;
    program.env = sanitizer_env();
    program.env.push_back("MLT_CONSUMER=null");
    // Later entries replace earlier ones of the same name in the child.
    for (const auto &entry : run.env) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        for (auto it = program.env.begin(); it != program.env.end();)
            it = it->compare(0, name.size(), name) == 0 ? program.env.erase(it) : it + 1;
        program.env.push_back(entry);
    }
    program.timeout_seconds = run.timeout_seconds;
    return run_program(program);
}

program_result run_melt(const std::vector<std::string> &args, const std::string &dir,
                        const std::vector<std::string> &env)
{
    program_run program;
    program.program = MELT;
    program.args = args;
    program.dir = dir;
    program.env = {"MLT_CONSUMER=null"};
    program.env.insert(program.env.end(), env.begin(), env.end());
    program.collect_files = false;
    return run_program(program);
}

static program_result run_tool(const std::string &tool, const std::vector<std::string> &args)
{
    program_run program;
    program.program = tool;
    program.args = args;
    program.collect_files = false;
    program_result result = run_program(program);
    if (result.status != 0)
        throw std::runtime_error(tool + " failed: " + result.err);
    return result;
}

int count_video_frames(const std::string &path)
{
    program_result probe = run_tool(FFPROBE, {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                              "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    return std::stoi(probe.out);
}

std::string video_frame_md5s(const std::string &path)
{
    program_result md5 = run_tool(FFMPEG, {"-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"});
    std::istringstream lines(md5.out);
    std::string line, frames;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '#')
            frames += line + "\n";
    return frames;
}
