// SPDX-License-Identifier: MIT
// The proof of every service that the renderer renders side by side: a
// project that makes it, and nothing off the list, rendered by MLT's render
// threads side by side three times gives every frame of every stream as
// melt's default render and the renderer's render one after another do.
// Together the projects make every service on the list.

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "mlt_project.h"
#include "render_choice.h"
#include "renderer_test_support.h"

// In a sanitizer build, this process makes projects with MLT itself, which
// leaks as the renderer does: the renderer's suppressions, read with the full
// unwinding they need. Other builds never call these.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_options()
{
    return "suppressions=" MLT_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

namespace {

// Frames rendered side by side, as the renderer's speed-up asks for them.
const char side_by_side[] = "real_time=-3";
const int side_by_side_runs = 3;

struct proof {
    const char *name;
    std::vector<std::string> project;
    std::vector<std::string> settings{}; // after "-consumer avformat:FILE.mkv"
};

void PrintTo(const proof &p, std::ostream *os)
{
    *os << p.name;
}

// An MLT document of two tracks that cuts, blanks and wipes the clips.
const char document[] =
    "<mlt><producer id=\"p0\"><property name=\"resource\">a.mp4</property>"
    "<property name=\"mlt_service\">avformat-novalidate</property></producer>"
    "<producer id=\"p1\"><property name=\"resource\">b.mp4</property></producer>"
    "<playlist id=\"l0\"><entry producer=\"p0\" in=\"0\" out=\"39\"/></playlist>"
    "<playlist id=\"l1\"><blank length=\"10\"/><entry producer=\"p1\" in=\"5\" out=\"34\"/></playlist>"
    "<tractor id=\"t\"><multitrack><track producer=\"l0\"/><track producer=\"l1\"/></multitrack>"
    "<transition mlt_service=\"luma\"><property name=\"a_track\">0</property>"
    "<property name=\"b_track\">1</property></transition>"
    "<filter mlt_service=\"charcoal\"/></tractor></mlt>";

const std::vector<proof> proofs = {
    // The producers and the normalisers that every clip has, and what makes
    // the normalisers work: another size, rate and sound. The deinterlacer
    // and the field order pass progressive frames on; a project with
    // interlaced ones is rendered as asked.
    {"clip", {"a.mp4"}},
    {"clip_cut_up", {"a.mp4", "in=10", "out=29", "-repeat", "2", "b.mp4", "in=5", "out=20", "-filter", "sepia"}},
    {"scaled_and_resampled", {"a.mp4"}, {"width=192", "height=144", "frequency=44100", "channels=1"}},
    {"retimed", {"a.mp4", "-filter", "invert"}, {"frame_rate_num=50"}},
    {"command_line_file", {"p.melt"}},
    {"mlt_document", {"t.mlt"}},
    {"mlt_document_text", {std::string("xml-string:") + document}},
    // Image filters, with keyframes where they take them.
    {"crop", {"a.mp4", "-filter", "crop", "left=16", "right=16", "top=8", "bottom=8"}},
    {"brightness", {"a.mp4", "-filter", "brightness", "level=0=0.3;49=1"}},
    {"greyscale", {"a.mp4", "-filter", "greyscale"}},
    {"grayscale", {"a.mp4", "-filter", "grayscale"}},
    {"gamma", {"a.mp4", "-filter", "gamma", "gamma=1.8"}},
    {"invert", {"a.mp4", "-filter", "invert"}},
    {"mirror", {"a.mp4", "-filter", "mirror", "mirror=flip"}},
    {"sepia", {"a.mp4", "-filter", "sepia"}},
    {"charcoal", {"a.mp4", "-filter", "charcoal"}},
    {"boxblur", {"a.mp4", "-filter", "boxblur", "hori=3", "vert=2"}},
    {"box_blur", {"a.mp4", "-filter", "box_blur", "hradius=3", "vradius=2"}},
    {"obscure", {"a.mp4", "-filter", "obscure", "start=0/0:100x100", "end=100/80:160x120"}},
    {"frei0r_glow", {"a.mp4", "-filter", "frei0r.glow", "Blur=0=0.1;49=0.9"}},
    {"frei0r_sharpness", {"a.mp4", "-filter", "frei0r.sharpness", "Amount=0=0.1;49=0.9"}},
    {"frei0r_contrast0r", {"a.mp4", "-filter", "frei0r.contrast0r", "Contrast=0=0.2;49=0.8"}},
    {"frei0r_pixeliz0r", {"a.mp4", "-filter", "frei0r.pixeliz0r", "BlockSizeX=0=0.01;49=0.1"}},
    // Sound filters.
    {"volume", {"a.mp4", "-filter", "volume", "gain=0.5"}},
    {"panner", {"a.mp4", "-filter", "panner", "start=0.2"}},
    {"channelcopy", {"a.mp4", "-filter", "channelcopy", "from=0", "to=1"}},
    {"mono", {"a.mp4", "-filter", "mono"}},
    {"audiomap", {"a.mp4", "-filter", "audiomap", "0=1", "1=0"}},
    // Transitions.
    {"luma_dissolve", {"a.mp4", "-track", "b.mp4", "-transition", "luma", "in=0", "out=49"}},
    {"luma_wipe", {"a.mp4", "-track", "b.mp4", "-transition", "luma", "resource=wipe.pgm", "softness=0.2"}},
    {"mix", {"a.mp4", "out=30", "a.mp4", "in=10", "-mix", "10", "-mixer", "luma", "-mixer", "mix"}},
    {"affine",
     {"a.mp4", "-track", "b.mp4", "-transition", "affine", "rect=0=0 0 320 240;49=80 60 160 120", "a_track=0",
      "b_track=1"}},
};

std::vector<std::string> proof_command_line(const proof &p, const std::string &output)
{
    std::vector<std::string> args = p.project;
    args.insert(args.end(), {"-consumer", "avformat:" + output + ".mkv", "vcodec=ffv1", "acodec=pcm_s16le"});
    args.insert(args.end(), p.settings.begin(), p.settings.end());
    return args;
}

std::string lower_case(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

struct services_proved : testing::Test {
    static temp_dir *dir;

    static void SetUpTestSuite()
    {
        dir = new temp_dir;
        make_test_clip(dir->path, "a.mp4", "testsrc2=size=320x240:rate=25", "2", true);
        make_test_clip(dir->path, "b.mp4", "testsrc=size=320x240:rate=25", "2", false);
        // Two frames a frame, top field first.
        make_clip(dir->path, "i.mp4",
                  {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=50", "-vf", "tinterlace=interleave_top", "-t", "2",
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-flags", "+ilme+ildct",
                   "-x264opts", "tff=1"});
        make_clip(
            dir->path, "wipe.pgm",
            {"-f", "lavfi", "-i", "gradients=size=320x240:x0=0:y0=0:x1=320:y1=240,format=gray", "-frames:v", "1"});
        write_file(dir->path + "/p.melt", "a.mp4\n-filter\nsepia\n");
        write_file(dir->path + "/t.mlt", document);
        // The projects name their clips relative to the directory.
        ASSERT_EQ(chdir(dir->path.c_str()), 0);
        start_mlt_factory(MLT_LOG_QUIET, nullptr);
        offer_inigo_producer(mlt_factory_repository());
    }

    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static void write_file(const std::string &path, const std::string &text)
    {
        std::FILE *file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
        EXPECT_EQ(std::fclose(file), 0);
    }

    // Every service MLT makes for the project, as the renderer sees them.
    static std::vector<project_service> services_of(const proof &p)
    {
        profile_handle profile(mlt_profile_init(nullptr));
        std::vector<char *> args;
        for (const std::string &arg : p.project)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        project_load loaded = make_project(profile.get(), args.data());
        EXPECT_NE(loaded.producer.get(), nullptr) << p.name;
        EXPECT_TRUE(loaded.unmade.empty()) << p.name;
        return loaded.services;
    }
};

temp_dir *services_proved::dir = nullptr;

struct service_proof : services_proved, testing::WithParamInterface<proof> {};

} // namespace

TEST_F(services_proved, every_listed_service_has_a_project_that_makes_it)
{
    std::set<std::string> made;
    for (const proof &p : proofs)
        for (const project_service &service : services_of(p))
            made.insert(lower_case(service.name));
    for (const std::string &listed : side_by_side_services())
        EXPECT_EQ(made.count(lower_case(listed)), 1u) << listed << " is made by no project here";
}

// MLT's deinterlacer takes neighbouring frames into its fields, and gave
// other first frames side by side.
TEST_F(services_proved, a_project_with_an_interlaced_clip_renders_as_asked)
{
    if (usable_processors() < 2)
        GTEST_SKIP() << "one processor: nothing is rendered side by side";
    for (const std::vector<std::string> &project :
         {std::vector<std::string>{"i.mp4", "-filter", "boxblur"},
          std::vector<std::string>{"a.mp4", "b.mp4", "-filter", "boxblur", "-track", "i.mp4"}}) {
        std::vector<std::string> args = project;
        args.insert(args.end(), {"-consumer", "avformat:out.mkv", "vcodec=ffv1", "progressive=1", "-verbose"});
        program_result ours = run_renderer({args, {}, {}, {}, dir->path});
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_NE(ours.err.find("\nRendering as asked: clip \"i.mp4\" is interlaced, and deinterlacing is not known "
                                "to give the same frames rendered side by side\n"),
                  std::string::npos)
            << ours.err;
    }
}

TEST_P(service_proof, renders_the_same_frames_side_by_side)
{
    const proof &p = GetParam();
    for (const project_service &service : services_of(p)) {
        std::string why_not;
        EXPECT_TRUE(renders_side_by_side(service, why_not)) << why_not;
    }

    program_result melt = run_melt(proof_command_line(p, "melt"), dir->path, {});
    ASSERT_EQ(melt.status, 0) << melt.err;
    const std::string expected = frame_md5s(dir->path + "/melt.mkv");
    ASSERT_NE(expected, "");

    std::vector<std::string> plain = proof_command_line(p, "plain");
    plain.push_back("-no-speedup");
    program_result one_after_another = run_renderer({plain, {}, {}, {}, dir->path});
    ASSERT_EQ(one_after_another.status, 0) << one_after_another.err;
    EXPECT_EQ(frame_md5s(dir->path + "/plain.mkv"), expected) << "one after another";

    for (int run = 1; run <= side_by_side_runs; ++run) {
        std::vector<std::string> fast = proof_command_line(p, "fast");
        fast.push_back(side_by_side);
        program_result ours = run_renderer({fast, {}, {}, {}, dir->path});
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(frame_md5s(dir->path + "/fast.mkv"), expected) << "side by side, run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(services, service_proof, testing::ValuesIn(proofs),
                         [](const testing::TestParamInfo<proof> &info) { return std::string(info.param.name); });
