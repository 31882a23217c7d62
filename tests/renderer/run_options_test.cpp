// SPDX-License-Identifier: MIT
#include "run_options.h"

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
        {{"a", "-consumer", "-quiet", "-serialise", "x", "-profile", "-query"}, ""},
        // An argument that begins with a dash is no name for "-serialise".
        {{"a", "-serialise", "-version"}, "version"},
        {{"a", "-Quiet", "--verbose", "-progress=1", "--version", "-query=filters"}, ""},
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
