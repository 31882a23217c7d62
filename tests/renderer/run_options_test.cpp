// SPDX-License-Identifier: MIT
#include "run_options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The options read, in words: "version", "query filters", "verbose progress"…
static std::string described(const run_options &options)
{
    std::string words;
    auto add = [&words](const std::string &word) { words += (words.empty() ? "" : " ") + word; };
    if (options.standard == standard_option::help)
        add("help");
    if (options.standard == standard_option::version)
        add("version");
    if (options.query)
        add(options.query_operand ? "query " + *options.query_operand : "query");
    if (options.log_level == MLT_LOG_QUIET)
        add("quiet");
    else if (options.log_level == MLT_LOG_VERBOSE)
        add("verbose");
    else if (options.log_level == MLT_LOG_DEBUG)
        add("debug");
    else if (options.log_level != MLT_LOG_WARNING)
        add("level " + std::to_string(options.log_level));
    if (options.progress)
        add("progress");
    if (options.silent)
        add("silent");
    if (options.stall_limit_seconds != default_stall_limit_seconds)
        add("stall " + std::to_string(options.stall_limit_seconds));
    if (options.bad_stall_limit)
        add("bad stall \"" + *options.bad_stall_limit + "\"");
    return words;
}

TEST(read_run_options, reads_the_options_that_say_how_the_run_goes)
{
    struct {
        std::vector<std::string> args;
        const char *options;
    } cases[] = {
        {{"colour:red"}, ""},
        {{"-help"}, "help"},
        // Among other arguments "-help" is passed over, as MLT's own tool does.
        {{"-help", "colour:red"}, ""},
        {{"colour:red", "-version"}, "version"},
        {{"-query"}, "query"},
        {{"a", "-query", "filter=greyscale", "b"}, "query filter=greyscale"},
        // An option is not the operand of "-query"; the first answer counts.
        {{"-query", "-version"}, "query"},
        {{"-query", "filters", "-query", "producers"}, "query filters"},
        {{"-version", "-query", "filters"}, "version"},
        // The last log level counts; "-quiet" silences the progress for good.
        {{"-quiet", "a"}, "quiet silent"},
        {{"-verbose", "a", "-quiet"}, "quiet silent"},
        {{"-quiet", "a", "-verbose"}, "verbose silent"},
        {{"-debug", "a"}, "debug"},
        {{"a", "-progress"}, "progress"},
        {{"a", "-silent", "-progress"}, "progress silent"},
        // The operands of the renderer's own options are never options.
        {{"a", "-consumer", "-quiet", "-serialise", "-version", "-profile", "-query"}, ""},
        {{"a", "-Quiet", "--verbose", "-progress=1", "--version", "-query=filters"}, ""},
        // The last good limit counts; the first bad one is kept to be named.
        {{"a", "-stall-limit", "5"}, "stall 5"},
        {{"-stall-limit", "5", "a", "-stall-limit", "86400"}, "stall 86400"},
        {{"a", "-stall-limit", "-quiet"}, "bad stall \"-quiet\""},
        {{"a", "-stall-limit", "0", "-stall-limit", "x"}, "bad stall \"0\""},
        {{"a", "-stall-limit"}, "bad stall \"\""},
        {{"a", "-consumer", "-stall-limit", "x"}, ""},
    };
    for (auto &c : cases) {
        std::vector<char *> pointers;
        std::string shown;
        for (auto &arg : c.args) {
            pointers.push_back(arg.data());
            shown += arg + " ";
        }
        EXPECT_EQ(described(read_run_options(static_cast<int>(c.args.size()), pointers.data())), c.options) << shown;
    }
}

TEST(project_arguments, leave_out_the_stall_limit_and_its_operand)
{
    struct {
        std::vector<std::string> args;
        std::vector<std::string> kept;
    } cases[] = {
        {{"a", "-stall-limit", "5", "b"}, {"a", "b"}},
        {{"-stall-limit"}, {}},
        // The operands of the renderer's own options stay, whatever they say.
        {{"a", "-consumer", "-stall-limit", "x=1", "-serialise", "-stall-limit"},
         {"a", "-consumer", "-stall-limit", "x=1", "-serialise", "-stall-limit"}},
        {{"-profile", "-stall-limit", "-stall-limit", "-profile", "b"}, {"-profile", "-stall-limit", "b"}},
    };
    for (auto &c : cases) {
        std::vector<char *> pointers;
        for (auto &arg : c.args)
            pointers.push_back(arg.data());
        std::vector<char *> kept = project_arguments(static_cast<int>(c.args.size()), pointers.data());
        const auto end = std::find(kept.begin(), kept.end(), nullptr);
        ASSERT_NE(end, kept.end());
        EXPECT_EQ(std::vector<std::string>(kept.begin(), end), c.kept);
    }
}
