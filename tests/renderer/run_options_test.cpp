// SPDX-License-Identifier: MIT
#include "run_options.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

TEST(read_run_options, reads_the_options_that_say_how_the_run_goes)
{
    const int warning = MLT_LOG_WARNING;
    struct {
        std::vector<std::string> args;
        standard_option standard;
        bool query;
        std::optional<std::string> operand;
        int log_level;
        bool progress, silent;
    } cases[] = {
        {{"colour:red"}, standard_option::none, false, std::nullopt, warning, false, false},
        {{"-help"}, standard_option::help, false, std::nullopt, warning, false, false},
        // Among other arguments "-help" is passed over, as MLT's own tool does.
        {{"-help", "colour:red"}, standard_option::none, false, std::nullopt, warning, false, false},
        {{"colour:red", "-version"}, standard_option::version, false, std::nullopt, warning, false, false},
        {{"-query"}, standard_option::none, true, std::nullopt, warning, false, false},
        {{"a", "-query", "filter=greyscale", "b"},
         standard_option::none,
         true,
         "filter=greyscale",
         warning,
         false,
         false},
        // An option is not the operand of "-query"; the first answer counts.
        {{"-query", "-version"}, standard_option::none, true, std::nullopt, warning, false, false},
        {{"-query", "filters", "-query", "producers"}, standard_option::none, true, "filters", warning, false, false},
        {{"-version", "-query", "filters"}, standard_option::version, false, std::nullopt, warning, false, false},
        {{"-quiet", "a"}, standard_option::none, false, std::nullopt, MLT_LOG_QUIET, false, true},
        {{"-verbose", "a", "-quiet"}, standard_option::none, false, std::nullopt, MLT_LOG_QUIET, false, true},
        {{"-quiet", "a", "-verbose"}, standard_option::none, false, std::nullopt, MLT_LOG_VERBOSE, false, true},
        {{"-debug", "a"}, standard_option::none, false, std::nullopt, MLT_LOG_DEBUG, false, false},
        {{"a", "-progress"}, standard_option::none, false, std::nullopt, warning, true, false},
        {{"a", "-silent", "-progress"}, standard_option::none, false, std::nullopt, warning, true, true},
        // The operands of the renderer's own options are never options.
        {{"a", "-consumer", "-quiet", "-serialise", "-version", "-profile", "-query"},
         standard_option::none,
         false,
         std::nullopt,
         warning,
         false,
         false},
        {{"a", "-Quiet", "--verbose", "-progress=1"},
         standard_option::none,
         false,
         std::nullopt,
         warning,
         false,
         false},
    };
    for (auto &c : cases) {
        std::vector<char *> pointers;
        std::string shown;
        for (auto &arg : c.args) {
            pointers.push_back(arg.data());
            shown += arg + " ";
        }
        const run_options options = read_run_options(static_cast<int>(c.args.size()), pointers.data());
        EXPECT_EQ(options.standard, c.standard) << shown;
        EXPECT_EQ(options.query, c.query) << shown;
        EXPECT_EQ(options.query_operand, c.operand) << shown;
        EXPECT_EQ(options.log_level, c.log_level) << shown;
        EXPECT_EQ(options.progress, c.progress) << shown;
        EXPECT_EQ(options.silent, c.silent) << shown;
    }
}
