// SPDX-License-Identifier: MIT
// The renderer and MLT's own command-line tool, given the same project,
// hand MLT's xml consumer the same document. Only the output file name
// differs between the two command lines.

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "renderer_test_support.h"

// Runs one project through MLT's own tool and through the renderer and requires the two xml files
// they leave to be equal byte for byte. A case carries the project's arguments, the settings that
// follow the consumer and the environment both programs get. The table below feeds the cases to a
// parameterised test, and a last test compares a project that starts from a real video clip. Both
// go through expect_same_document, which leaves its output in a directory the caller owns.
struct compared_project {
    const char *name;
    std::vector<std::string> args;
    // Kept apart from args because "-consumer" has to come between the two: what follows it is a
    // setting of the consumer, not of the last clip.
    std::vector<std::string> consumer_settings;
    std::vector<std::string> env;
};

static void expect_same_document(const compared_project &project, const std::string &dir)
{
    // For "consumer_in_and_out" the renderer gets: colour:red out=29 -consumer xml:ours.xml
    // title=named in=5 out=9. Placed before "-consumer", the same "in" and "out" would belong to
    // the clip.
    std::vector<std::string> melt_args = project.args, our_args = project.args;
    melt_args.insert(melt_args.end(), {"-consumer", "xml:melt.xml"});
    our_args.insert(our_args.end(), {"-consumer", "xml:ours.xml"});
    melt_args.insert(melt_args.end(), project.consumer_settings.begin(), project.consumer_settings.end());
    our_args.insert(our_args.end(), project.consumer_settings.begin(), project.consumer_settings.end());

    std::string shown;
    for (const auto &arg : our_args)
        shown += arg + " ";
    // A failed ASSERT leaves only this function, so a caller goes on to its next statement.
    program_result melt = run_melt(melt_args, dir, project.env);
    ASSERT_EQ(melt.status, 0) << shown << melt.err;
    program_result ours = run_renderer({our_args, {}, {}, project.env, dir});
    ASSERT_EQ(ours.status, 0) << shown << ours.err;
    EXPECT_EQ(read_file(dir + "/ours.xml"), read_file(dir + "/melt.xml")) << shown;
}

// GoogleTest finds this by argument-dependent lookup and prints the name in messages instead of
// the bytes of the struct.
void PrintTo(const compared_project &project, std::ostream *os)
{
    *os << project.name;
}

class renderer_and_melt : public testing::TestWithParam<compared_project> {};

TEST_P(renderer_and_melt, write_the_same_xml_document)
{
    temp_dir dir;
    expect_same_document(GetParam(), dir.path);
}

INSTANTIATE_TEST_SUITE_P(
    projects, renderer_and_melt,
    testing::Values(
        compared_project{"clip", {"colour:red", "out=9"}, {}, {}},
        compared_project{"filter", {"colour:red", "out=9", "-filter", "greyscale"}, {}, {}},
        compared_project{"mix", {"colour:blue", "out=5", "colour:red", "out=5", "-mix", "3", "-mixer", "luma"}, {}, {}},
        compared_project{
            "tracks", {"colour:red", "out=9", "-track", "colour:blue", "out=4", "-transition", "composite"}, {}, {}},
        compared_project{"attach_and_blank",
                         {"colour:red", "out=9", "-attach", "greyscale", "-blank", "5", "colour:green", "out=3"},
                         {},
                         {}},
        compared_project{"repeat_join_split",
                         {"colour:red", "out=9", "-repeat", "2", "colour:blue", "out=9", "-join", "2", "-split", "4"},
                         {},
                         {}},
        compared_project{"group", {"-group", "in=0", "out=9", "colour:red", "colour:blue"}, {}, {}},
        compared_project{"serialise_without_inigo",
                         {"colour:red", "out=9", "-filter", "brightness", "level=0.5", "-serialise", "notes.txt"},
                         {},
                         {}},
        compared_project{"consumer_in_and_out", {"colour:red", "out=29"}, {"title=named", "in=5", "out=9"}, {}},
        compared_project{"consumer_in_after_out", {"colour:red", "out=29"}, {"in=20", "out=10"}, {}},
        compared_project{"consumer_in_as_time", {"colour:red", "out=29"}, {"in=00:00:00.200"}, {}},
        compared_project{"consumer_in_and_out_out_of_range", {"colour:red", "out=29"}, {"out=0", "in=-3"}, {}},
        compared_project{"consumer_out_past_the_end",
                         {"colour:red", "out=29", "-filter", "greyscale", "in=3", "out=7"},
                         {"out=100"},
                         {}},
        compared_project{"given_profile", {"colour:red", "out=9"}, {}, {"MLT_PROFILE=atsc_720p_25"}},
        // MLT's producer for command lines passes over them.
        compared_project{"run_options",
                         {"-silent", "colour:red", "-progress", "out=9", "-debug", "-filter", "greyscale", "-quiet",
                          "colour:blue", "-help", "out=3", "-verbose"},
                         {},
                         {}}),
    [](const testing::TestParamInfo<compared_project> &info) { return std::string(info.param.name); });

TEST(renderer_and_melt_clip, write_the_same_document_with_and_without_a_given_profile)
{
    // Without a given profile both fit theirs to the first clip.
    temp_dir dir;
    // A size of 64x48 at 30 frames a second is unlike dv_pal, so a fitted profile can be told from
    // the given one.
    make_clip(dir.path, "clip.mkv",
              {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-frames:v", "12", "-c:v", "ffv1"});
    const std::vector<std::string> project = {"clip.mkv", "-filter", "greyscale", "colour:red", "out=4"};
    expect_same_document({"video_clip", project, {}, {"MLT_PROFILE=dv_pal"}}, dir.path);
    // This run has to come second: it overwrites the ours.xml of the run before, and the check
    // below reads the document made without a given profile.
    expect_same_document({"video_clip_fitted", project, {}, {}}, dir.path);
    // Equal documents could both carry a profile that ignores the clip, so the fitted size is
    // looked for as well.
    EXPECT_NE(read_file(dir.path + "/ours.xml").find("<profile description=\"automatic\" width=\"64\" height=\"48\""),
              std::string::npos);
}
