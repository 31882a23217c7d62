// SPDX-License-Identifier: MIT
#include "run_program.h"

#include <gtest/gtest.h>

// Checks run_program by running short shell scripts through it. The first covers input files, both
// output streams, a nonzero status and a newly made file; the second covers an added environment
// variable and the time limit.
TEST(run_program, reports_status_streams_and_files)
{
    program_run run;
    run.program = "/bin/sh";
    run.args = {"-c", "cat in.txt; echo oops >&2; printf made > sub/out.txt; exit 3"};
    run.files = {{"in.txt", "given\n"}, {"sub/keep", ""}};
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "given\n");
    EXPECT_EQ(result.err, "oops\n");
    std::map<std::string, std::string> expected{{"in.txt", "given\n"}, {"sub/keep", ""}, {"sub/out.txt", "made"}};
    EXPECT_EQ(result.files, expected);
}

TEST(run_program, passes_environment_and_kills_on_timeout)
{
    program_run run;
    run.program = "/bin/sh";
    // The sleep far outlasts the one-second limit, while the text printed before it must survive
    // the kill.
    run.args = {"-c", "printf %s \"$BOINGLE_PROBE\"; sleep 30"};
    run.env = {"BOINGLE_PROBE=seen"};
    run.timeout_seconds = 1;
    program_result result = run_program(run);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.out, "seen");
}
