// SPDX-License-Identifier: MIT
// Projects and outputs the renderer refuses before it renders or saves
// anything, outputs that fail as they are written, MLT's own messages as the
// renderer shows them, and the consumer an MLT XML document names.

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "renderer_test_support.h"
#include "small_tmpfs.h"

namespace {

using files_left = std::map<std::string, std::string>;

// An MLT XML document with one track of producers, each of the given
// service (none: MLT's loader picks one) and resource.
std::string mlt_document(const std::vector<std::pair<std::string, std::string>> &producers,
                         const std::string &consumers = "")
{
    std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mlt>\n" + consumers;
    std::string entries;
    for (std::size_t i = 0; i < producers.size(); i++) {
        const std::string id = "p" + std::to_string(i);
        document += "  <producer id=\"" + id + "\">";
        if (!producers[i].first.empty())
            document += "<property name=\"mlt_service\">" + producers[i].first + "</property>";
        document += "<property name=\"resource\">" + producers[i].second + "</property></producer>\n";
        entries += "<entry producer=\"" + id + "\" in=\"0\" out=\"9\"/>";
    }
    return document + "  <playlist id=\"pl\">" + entries + "</playlist>\n" +
           "  <tractor id=\"t\"><track producer=\"pl\"/></tractor>\n</mlt>\n";
}

const std::string red_document = mlt_document({{"colour", "red"}});

struct refusal_case {
    const char *name;
    std::vector<std::string> args;
    files_left files;
    files_left links;
    std::string err;
    bool err_is_the_end = false; // MLT's own lines come first
    std::vector<std::string> env{};
};

void PrintTo(const refusal_case &c, std::ostream *os)
{
    *os << c.name;
}

class renderer_refusal : public testing::TestWithParam<refusal_case> {};

TEST_P(renderer_refusal, fails_the_run_before_anything_is_written)
{
    const refusal_case &c = GetParam();
    program_result result = run_renderer({c.args, c.files, c.links, c.env});
    EXPECT_EQ(result.status, 1) << result.err;
    if (c.err_is_the_end) {
        ASSERT_GE(result.err.size(), c.err.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - c.err.size()), c.err) << result.err;
    } else {
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(result.out, "");
    // The projects are as they were, and nothing else is left.
    EXPECT_EQ(result.files, c.files);
}

const char *const consumer_xml[] = {"-consumer", "xml:out.xml"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string> &more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::vector<std::string> to_xml(std::begin(consumer_xml), std::end(consumer_xml));
const std::vector<std::string> to_mkv = {"-consumer", "avformat:out.mkv", "vcodec=ffv1", "an=1"};
const std::string zero_profile = "description=zero\nframe_rate_num=25\nframe_rate_den=0\nwidth=320\nheight=240\n"
                                 "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                                 "display_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=601\n";

INSTANTIATE_TEST_SUITE_P(
    cases, renderer_refusal,
    testing::Values(
        // Projects that load themselves.
        refusal_case{"inigo_holding_itself",
                     with({"self.inigo"}, to_xml),
                     {{"self.inigo", "colour:red\nout=4\nself.inigo\n"}},
                     {},
                     "Project file self.inigo loads itself: self.inigo -> self.inigo\n"},
        refusal_case{"two_inigo_files_holding_each_other",
                     with({"colour:blue", "out=2", "a.inigo"}, to_xml),
                     {{"a.inigo", "colour:red\nout=4\nb.inigo\n"}, {"b.inigo", "-filter\ngreyscale\na.inigo\n"}},
                     {},
                     "Project file a.inigo loads itself: a.inigo -> b.inigo -> a.inigo\n"},
        refusal_case{"mlt_document_whose_resource_is_itself",
                     with({"self.mlt"}, to_xml),
                     {{"self.mlt", mlt_document({{"", "self.mlt"}})}},
                     {},
                     "Project file self.mlt loads itself: self.mlt -> self.mlt\n"},
        refusal_case{"mlt_document_and_inigo_through_a_link",
                     with({"melt_file:a.inigo"}, to_xml),
                     {{"a.inigo", "sub/doc.mlt\n"}, {"sub/doc.mlt", mlt_document({{"melt_file", "../back.inigo"}})}},
                     {{"back.inigo", "a.inigo"}},
                     "Project file a.inigo loads itself: a.inigo -> sub/doc.mlt -> ../back.inigo\n"},
        refusal_case{"mlt_document_naming_itself_with_a_query",
                     with({"q.mlt"}, to_xml),
                     {{"q.mlt", mlt_document({{"", "xml:q.mlt?"}})}},
                     {},
                     "Project file q.mlt loads itself: q.mlt -> q.mlt?\n"},
        refusal_case{"mlt_document_naming_itself_with_a_query_of_settings",
                     with({"qs.mlt"}, to_xml),
                     {{"qs.mlt", mlt_document({{"", "qs.mlt?x=1"}})}},
                     {},
                     "Project file qs.mlt loads itself: qs.mlt -> qs.mlt?x=1\n"},
        refusal_case{
            "inigo_holding_a_document_as_text_that_names_it",
            with({"x.inigo"}, to_xml),
            {{"x.inigo", "xml-string:<mlt><producer id=\"a\"><property name=\"resource\">x.inigo</property>"
                         "</producer><playlist><entry producer=\"a\" in=\"0\" out=\"9\"/></playlist></mlt>\n"}},
            {},
            "Project file x.inigo loads itself: x.inigo -> x.inigo\n"},
        refusal_case{"mlt_document_holding_a_document_as_text_that_names_it",
                     with({"xs.mlt"}, to_xml),
                     {{"xs.mlt", mlt_document({{"xml-string", "&lt;mlt&gt;&lt;producer&gt;&lt;property "
                                                              "name=\"resource\"&gt;xs.mlt&lt;/property&gt;&lt;/"
                                                              "producer&gt;&lt;/mlt&gt;"}})}},
                     {},
                     "Project file xs.mlt loads itself: xs.mlt -> xs.mlt\n"},
        // Project files MLT would read for ever.
        refusal_case{"project_file_of_random_bytes",
                     with({"u.inigo"}, to_xml),
                     {},
                     {{"u.inigo", "/dev/urandom"}},
                     "Cannot read project file u.inigo: it is a device, not a regular file\n"},
        refusal_case{"document_of_zeros_in_a_project",
                     with({"colour:red", "out=2", "a.inigo"}, to_xml),
                     {{"a.inigo", "z.mlt\n"}},
                     {{"z.mlt", "/dev/zero"}},
                     "Cannot read project file z.mlt: it is a device, not a regular file\n"},
        refusal_case{"directory_named_as_a_project",
                     with({"dir.inigo"}, to_xml),
                     {{"dir.inigo/x", ""}},
                     {},
                     "Cannot read project file dir.inigo: it is a directory, not a regular file\n"},
        // Outputs that are files the project reads.
        refusal_case{"serialise_into_the_project_it_loads",
                     {"melt_file:p.inigo", "-serialise", "p.inigo"},
                     {{"p.inigo", "colour:red\nout=4\n"}},
                     {},
                     "Cannot save the project in p.inigo, which the project reads\n"},
        refusal_case{"serialise_into_a_project_a_project_loads",
                     {"outer.inigo", "-serialise", "inner.inigo"},
                     {{"outer.inigo", "colour:blue\nout=2\ninner.inigo\n"}, {"inner.inigo", "colour:red\nout=4\n"}},
                     {},
                     "Cannot save the project in inner.inigo, which the project reads\n"},
        refusal_case{"xml_consumer_over_its_project",
                     {"proj.mlt", "-consumer", "xml:proj.mlt"},
                     {{"proj.mlt", red_document}},
                     {},
                     "Consumer \"xml\" cannot write proj.mlt, which the project reads\n"},
        refusal_case{"xml_consumer_over_a_link_to_its_project",
                     {"proj.mlt", "-consumer", "xml:other.mlt"},
                     {{"proj.mlt", red_document}},
                     {{"other.mlt", "proj.mlt"}},
                     "Consumer \"xml\" cannot write other.mlt, which the project reads\n"},
        refusal_case{"avformat_over_a_project_a_project_loads",
                     {"w.inigo", "-consumer", "avformat:./proj.mlt", "vcodec=ffv1"},
                     {{"w.inigo", "proj.mlt\n"}, {"proj.mlt", red_document}},
                     {},
                     "Consumer \"avformat\" cannot write ./proj.mlt, which the project reads\n"},
        refusal_case{"one_of_the_multi_consumers_over_its_project",
                     {"proj.mlt", "-consumer", "multi", "0=avformat:a.mkv", "0.vcodec=ffv1", "1=xml:proj.mlt"},
                     {{"proj.mlt", red_document}},
                     {},
                     "Consumer \"multi\" cannot write proj.mlt, which the project reads\n"},
        refusal_case{"avformat_over_its_own_clip",
                     {"clip.mlt", "-consumer", "avformat:clip.mlt", "vcodec=ffv1"},
                     {{"clip.mlt", red_document}},
                     {},
                     "Consumer \"avformat\" cannot write clip.mlt, which the project reads\n"},
        // Clips of MLT XML documents, and clips that load only once.
        refusal_case{"mlt_document_with_a_clip_mlt_cannot_load",
                     with({"playlist.mlt"}, to_xml),
                     {{"playlist.mlt", mlt_document({{"colour", "red"}, {"", "/nonexistent/clip.mp4"}})}},
                     {},
                     "Cannot load clip \"/nonexistent/clip.mp4\"\n",
                     true},
        refusal_case{"serialise_of_an_mlt_document_with_a_clip_mlt_cannot_load",
                     {"playlist.mlt", "-serialise", "o.inigo"},
                     {{"playlist.mlt", mlt_document({{"", "/nonexistent/clip.mp4"}})}},
                     {},
                     "Cannot load clip \"/nonexistent/clip.mp4\"\n",
                     true},
        refusal_case{"document_as_text_with_a_clip_mlt_cannot_load",
                     {"xml-string:<mlt><producer id=\"a\"><property name=\"resource\">nonexist.mp4</property>"
                      "</producer><playlist><entry producer=\"a\" in=\"0\" out=\"9\"/></playlist></mlt>",
                      "-consumer", "avformat:miss.mp4"},
                     {},
                     {},
                     "Cannot load clip \"nonexist.mp4\"\n",
                     true},
        // Project files without a frame, which MLT plays as one.
        refusal_case{"empty_inigo",
                     with({"empty.inigo"}, to_mkv),
                     {{"empty.inigo", ""}},
                     {},
                     "Project file empty.inigo has no frames\n"},
        refusal_case{"inigo_of_blank_lines",
                     with({"blank.inigo"}, to_mkv),
                     {{"blank.inigo", "\n\n\n"}},
                     {},
                     "Project file blank.inigo has no frames\n"},
        // Settings that ffmpeg's encoders refuse, after which MLT would crash.
        refusal_case{"mpeg_output_of_an_interlaced_profile",
                     {"colour:red", "out=3", "-consumer", "avformat:o.mpg"},
                     {},
                     {},
                     "Consumer \"avformat\" cannot open encoder mpeg1video: Invalid argument\n",
                     true},
        refusal_case{"unknown_extension_taken_for_mpeg",
                     {"colour:red", "out=3", "-consumer", "avformat:o.xyz"},
                     {},
                     {},
                     "Consumer \"avformat\" cannot open encoder mpeg1video: Invalid argument\n",
                     true},
        refusal_case{"unknown_x264_preset",
                     {"colour:red", "out=3", "-consumer", "avformat:o.mp4", "vcodec=libx264", "preset=bogus"},
                     {},
                     {},
                     "Consumer \"avformat\" cannot open encoder libx264: Invalid argument\n",
                     true},
        refusal_case{"ffv1_slices_it_cannot_make",
                     {"colour:red", "out=3", "-consumer", "avformat:o.mkv", "vcodec=ffv1", "level=3", "slices=7"},
                     {},
                     {},
                     "Consumer \"avformat\" cannot open encoder ffv1: Function not implemented\n",
                     true},
        refusal_case{"frames_of_days",
                     with({"colour:red", "out=3"}, with(to_mkv, {"frame_rate_num=1", "frame_rate_den=1000000"})),
                     {},
                     {},
                     "Cannot use frame rate 1/1000000: a frame may last 60 s at most\n"},
        // Frame rates and sizes MLT divides by.
        refusal_case{"frame_rate_den_of_zero",
                     with({"colour:red", "out=3"}, with(to_mkv, {"frame_rate_den=0"})),
                     {},
                     {},
                     "Cannot use consumer setting frame_rate_den=0: it must be 1 or more\n"},
        refusal_case{"frame_rate_num_of_zero",
                     with({"colour:red", "out=3"}, with(to_mkv, {"frame_rate_num=0"})),
                     {},
                     {},
                     "Cannot use consumer setting frame_rate_num=0: it must be 1 or more\n"},
        refusal_case{"width_of_zero",
                     with({"colour:red", "out=3"}, with(to_mkv, {"width=0"})),
                     {},
                     {},
                     "Cannot use consumer setting width=0: it must be 1 or more\n"},
        refusal_case{"negative_height",
                     with({"colour:red", "out=3"}, with(to_mkv, {"height=-2"})),
                     {},
                     {},
                     "Cannot use consumer setting height=-2: it must be 1 or more\n"},
        refusal_case{"profile_file_with_a_zero",
                     with({"-profile", "zero.profile", "colour:red", "out=3"}, to_mkv),
                     {{"zero.profile", zero_profile}},
                     {},
                     "Cannot use MLT profile zero.profile: its frame_rate_den is 0, and must be 1 or more\n"},
        refusal_case{"profile_file_with_a_zero_when_saving",
                     {"colour:red", "out=3", "-serialise", "p.inigo"},
                     {{"zero.profile", zero_profile}},
                     {},
                     "Cannot use MLT profile zero.profile: its frame_rate_den is 0, and must be 1 or more\n",
                     false,
                     {"MLT_PROFILE=zero.profile"}}),
    [](const testing::TestParamInfo<refusal_case> &info) { return std::string(info.param.name); });

// An output that reaches a file the project reads, by any spelling: the
// consumer is refused before a byte is written, and the file is as it was.
struct overwrite_case {
    const char *name;
    std::vector<std::string> args;
    std::string output; // as the refusal names it
    std::vector<std::string> env{};
};

void PrintTo(const overwrite_case &c, std::ostream *os)
{
    *os << c.name;
}

class renderer_output_over_input : public testing::TestWithParam<overwrite_case> {};

// A 4x4 grey ramp, a picture for a clip, a watermark or a luma wipe.
const std::string ramp_pgm =
    "P5\n4 4\n255\n" + std::string("\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0", 16);
const std::string small_profile = "description=small\nframe_rate_num=25\nframe_rate_den=1\nwidth=64\nheight=48\n"
                                  "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                                  "display_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=601\n";

TEST_P(renderer_output_over_input, leaves_the_input_as_it_was)
{
    const overwrite_case &c = GetParam();
    temp_dir dir;
    // A video clip of the renderer's own making.
    program_result made = run_renderer(
        {{"colour:red", "out=4", "-consumer", "avformat:in.mkv", "vcodec=ffv1", "an=1", "width=64", "height=48"},
         {},
         {},
         {},
         dir.path});
    ASSERT_EQ(made.status, 0) << made.err;
    program_result picture = run_renderer({{"colour:blue", "out=0", "-consumer", "avformat:img001.png", "f=image2",
                                            "vcodec=png", "width=64", "height=48"},
                                           {},
                                           {},
                                           {},
                                           dir.path});
    ASSERT_EQ(picture.status, 0) << picture.err;
    write_file(dir.path + "/wipe.pgm", ramp_pgm);
    write_file(dir.path + "/myprof", small_profile);
    write_file(dir.path + "/p.mlt", red_document);
    write_file(dir.path + "/keep.inigo", "colour:red\nout=9\n");
    ASSERT_EQ(symlink("in.mkv", (dir.path + "/link.mkv").c_str()), 0);
    const files_left before = entries_below(dir.path);
    std::vector<std::string> env;
    for (const std::string &setting : c.env)
        env.push_back(setting == "MLT_PROFILE" ? "MLT_PROFILE=" + dir.path + "/myprof" : setting);
    program_result result = run_renderer({c.args, {}, {}, env, dir.path});
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string refusal = "Consumer \"avformat\" cannot write " + c.output + ", which the project reads\n";
    ASSERT_GE(result.err.size(), refusal.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - refusal.size()), refusal) << result.err;
    EXPECT_EQ(entries_below(dir.path), before);
}

const std::vector<std::string> as_mkv = {"f=matroska", "vcodec=ffv1", "an=1"};

INSTANTIATE_TEST_SUITE_P(
    cases, renderer_output_over_input,
    testing::Values(
        overwrite_case{"file_protocol_output", with({"in.mkv", "-consumer", "avformat:file:in.mkv"}, as_mkv), "in.mkv"},
        overwrite_case{"file_protocol_clip", with({"file:in.mkv", "-consumer", "avformat:in.mkv"}, as_mkv), "in.mkv"},
        overwrite_case{"tee_output", with({"in.mkv", "-consumer", "avformat:tee:in.mkv"}, as_mkv), "in.mkv"},
        overwrite_case{"absolute_name_through_a_link",
                       with({"link.mkv", "-consumer", "avformat:file:./in.mkv"}, as_mkv), "./in.mkv"},
        overwrite_case{"mlt_document", with({"p.mlt", "-consumer", "avformat:file:p.mlt"}, as_mkv), "p.mlt"},
        overwrite_case{"inigo_project", with({"keep.inigo", "-consumer", "avformat:file:keep.inigo"}, as_mkv),
                       "keep.inigo"},
        overwrite_case{"image_sequence",
                       {"img001.png", "out=5", "-consumer", "avformat:img%03d.png", "f=image2", "vcodec=png"},
                       "img001.png"},
        overwrite_case{
            "watermark_picture",
            with({"colour:red", "out=9", "-filter", "watermark:wipe.pgm", "-consumer", "avformat:file:wipe.pgm"},
                 as_mkv),
            "wipe.pgm"},
        overwrite_case{"luma_wipe_of_a_mix",
                       with({"colour:red", "out=9", "colour:blue", "out=9", "-mix", "5", "-mixer", "luma",
                             "resource=wipe.pgm", "-consumer", "avformat:tee:wipe.pgm"},
                            as_mkv),
                       "wipe.pgm"},
        overwrite_case{"profile_of_mlt_profile",
                       with({"colour:red", "out=9", "-consumer", "avformat:file:myprof"}, as_mkv),
                       "myprof",
                       {"MLT_PROFILE"}},
        overwrite_case{"profile_of_the_command_line",
                       with({"-profile", "myprof", "colour:red", "out=9", "-consumer", "avformat:file:myprof"}, as_mkv),
                       "myprof"}),
    [](const testing::TestParamInfo<overwrite_case> &info) { return std::string(info.param.name); });

TEST(renderer_project_checks, an_encoder_that_refuses_a_frame_fails_the_run)
{
    if (std::string(ASAN_RUNTIME) != "")
        GTEST_SKIP() << "MLT's avformat consumer reads past its sample buffer for a blank's frames";
    // A blank plays no sound at all, which the AAC encoder refuses.
    program_result result = run_renderer({{"-blank", "10", "-consumer", "avformat:bl.mp4"}});
    EXPECT_EQ(result.status, 1);
    const std::string reason = "Consumer \"avformat\" could not encode the project: Invalid argument\n";
    ASSERT_GE(result.err.size(), reason.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - reason.size()), reason);
}

TEST(renderer_project_checks, what_a_library_prints_by_itself_is_escaped)
{
    // x264 reports a preset it does not know with its own fprintf.
    program_result result =
        run_renderer({{"colour:red", "out=3", "-consumer", "avformat:o.mp4", "vcodec=libx264", "preset=\x1b[2J"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("x264 [error]: invalid preset '\\033[2J'\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
}

TEST(renderer_project_checks, a_colours_resource_is_no_file_it_reads)
{
    program_result result = run_renderer(
        {{"colour:red", "out=2", "-consumer", "avformat:red", "f=matroska", "vcodec=ffv1", "an=1"}, {{"red", "old"}}});
    EXPECT_EQ(result.status, 0) << result.err;
    // Matroska's EBML header.
    EXPECT_EQ(result.files["red"].substr(0, 4), "\x1a\x45\xdf\xa3");
}

TEST(renderer_project_checks, a_clip_that_loads_only_the_first_time_fails_the_run)
{
    // Fitted to the clip, the project is made again, and standard input is
    // read by then.
    temp_dir dir;
    make_clip(dir.path, "b.mkv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "1", "-c:v", "ffv1"});
    renderer_run run{with({"pipe:0"}, to_mkv), {}, {}, {}, dir.path};
    run.stdin_bytes = read_file(dir.path + "/b.mkv");
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Failed to load \"pipe:0\"\nCannot load clip \"pipe:0\"\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/out.mkv"));
}

TEST(renderer_project_checks, a_run_that_ends_at_once_outlives_the_threads_of_mlts_modules)
{
    // Pango sets up its fonts on a thread of its own; made slow by a font
    // directory to scan, it is still running when the run ends.
    temp_dir dir;
    write_file(dir.path + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share</dir><cachedir>" +
                                             dir.path + "/cache</cachedir></fontconfig>\n");
    program_result result = run_renderer({{"pango:", "text=hello", "out=3", "-serialise", "p.inigo"},
                                          {},
                                          {},
                                          {"FONTCONFIG_FILE=" + dir.path + "/fonts.conf"},
                                          dir.path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Project saved as p.inigo.\n");
}

TEST(renderer_project_checks, an_output_that_cannot_be_written_fails_the_run)
{
    program_result result = run_renderer(
        {{"colour:blue", "out=24", "-consumer", "avformat:/dev/full", "f=matroska", "vcodec=ffv1", "an=1"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\nConsumer \"avformat\" could not write /dev/full: No space left on device\n");
}

TEST(renderer_project_checks, a_file_size_limit_fails_the_run_as_too_large)
{
    renderer_run run{{"colour:red", "out=200", "-consumer", "avformat:big.mkv", "vcodec=ffv1", "an=1"}};
    // 64 KiB at most, as "ulimit -f 64" gives in a shell.
    run.launcher = {BASH, "-c", "ulimit -f 64 && exec \"$0\" \"$@\""};
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 1);
    const std::string reason = "Consumer \"avformat\" could not write big.mkv: File too large\n";
    ASSERT_GE(result.err.size(), reason.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - reason.size()), reason);
    EXPECT_EQ(result.files["big.mkv"].size(), 64u << 10);
}

TEST(renderer_project_checks, a_full_disk_fails_the_run)
{
    temp_dir dir;
    small_tmpfs full(dir.path + "/full");
    if (!full.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Noise takes more than the file system's megabyte in either codec.
    make_clip(
        dir.path, "noise.mkv",
        {"-f", "lavfi", "-i", "nullsrc=size=320x240:rate=25,geq=random(1)*255:128:128", "-t", "4", "-c:v", "ffv1"});
    const std::vector<std::vector<std::string>> outputs = {
        {"avformat:full/out.mkv", "vcodec=ffv1"},
        {"avformat:full/out.mp4", "vcodec=libx264", "crf=0"},
    };
    for (const auto &output : outputs) {
        std::vector<std::string> args = with({"noise.mkv", "-consumer"}, output);
        args.push_back("an=1");
        program_result result = run_renderer({args, {}, {}, {}, dir.path});
        EXPECT_EQ(result.status, 1) << output.front();
        const std::string end =
            "Consumer \"avformat\" could not write " + output.front().substr(9) + ": No space left on device\n";
        ASSERT_GE(result.err.size(), end.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end) << result.err;
        std::filesystem::remove(dir.path + "/" + output.front().substr(9));
    }
}

TEST(renderer_project_checks, mlts_messages_are_escaped_as_the_renderers_are)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string err;
    } cases[] = {
        // The producer for command lines prints this itself, whatever the level.
        {{"a\033[2Jb"}, {}, "Failed to load \"a\\033[2Jb\"\nCannot load clip \"a\\033[2Jb\"\n"},
        {{"-quiet", "a\033[2Jb"}, {}, "Failed to load \"a\\033[2Jb\"\nCannot load clip \"a\\033[2Jb\"\n"},
        // MLT's log.
        {{"colour:red", "out=2", "-consumer", "avformat:/nonexistent/a\033]0;b.mkv", "vcodec=ffv1"},
         {},
         "[consumer avformat] Could not open '/nonexistent/a\\033]0;b.mkv'\n\n"
         "Consumer \"avformat\" could not render the project\n"},
        {{"-quiet", "colour:red", "out=2", "-consumer", "avformat:/nonexistent/x.mkv", "vcodec=ffv1"},
         {},
         "\nConsumer \"avformat\" could not render the project\n"},
        // UTF-8 is shown as it is only in a UTF-8 locale, and never a
        // control that reorders the line.
        {{"caf\xc3\xa9.mp4"},
         {"LC_ALL=C"},
         "Failed to load \"caf\\303\\251.mp4\"\nCannot load clip \"caf\\303\\251.mp4\"\n"},
        {{"caf\xc3\xa9.mp4"},
         {"LC_ALL=C.UTF-8"},
         "Failed to load \"caf\xc3\xa9.mp4\"\nCannot load clip \"caf\xc3\xa9.mp4\"\n"},
        {{"a\xe2\x80\xae"
          "b.mp4"},
         {"LC_ALL=C.UTF-8"},
         "Failed to load \"a\\342\\200\\256b.mp4\"\nCannot load clip \"a\\342\\200\\256b.mp4\"\n"},
    };
    for (const auto &c : cases) {
        program_result result = run_renderer({c.args, {}, {}, c.env});
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(renderer_project_checks, an_mlt_document_renders_through_its_own_consumer_as_melt_does)
{
    const std::string one =
        "  <consumer mlt_service=\"avformat\" target=\"from_document.mkv\" vcodec=\"ffv1\" an=\"1\"/>\n";
    const std::string two = "  <consumer mlt_service=\"avformat\" target=\"first.mkv\" vcodec=\"ffv1\" an=\"1\"/>\n"
                            "  <consumer mlt_service=\"avformat\" target=\"second.mkv\" vcodec=\"ffv1\" an=\"1\"/>\n";
    temp_dir dir;
    write_file(dir.path + "/one.mlt", mlt_document({{"colour", "red"}}, one));
    write_file(dir.path + "/two.mlt", mlt_document({{"colour", "blue"}}, two));

    program_result ours = run_renderer({{"colour:green", "out=4", "one.mlt"}, {}, {}, {}, dir.path});
    ASSERT_EQ(ours.status, 0) << ours.err;
    const std::string our_frames = video_frame_md5s(dir.path + "/from_document.mkv");
    std::filesystem::remove(dir.path + "/from_document.mkv");
    program_result melt = run_melt({"colour:green", "out=4", "one.mlt"}, dir.path, {});
    ASSERT_EQ(melt.status, 0) << melt.err;
    EXPECT_EQ(our_frames, video_frame_md5s(dir.path + "/from_document.mkv"));
    EXPECT_EQ(count_video_frames(dir.path + "/from_document.mkv"), 15);

    // Several are one each through the multi consumer.
    program_result both = run_renderer({{"two.mlt"}, {}, {}, {}, dir.path});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(count_video_frames(dir.path + "/first.mkv"), 10);
    EXPECT_EQ(count_video_frames(dir.path + "/second.mkv"), 10);

    // A "-consumer", or a last clip that is not the document, wins.
    std::filesystem::remove(dir.path + "/from_document.mkv");
    program_result named = run_renderer({{"one.mlt", "-consumer", "xml:out.xml"}, {}, {}, {}, dir.path});
    EXPECT_EQ(named.status, 0) << named.err;
    program_result not_last =
        run_renderer({{"one.mlt", "colour:blue", "out=2", "-consumer", "null"}, {}, {}, {}, dir.path});
    EXPECT_EQ(not_last.status, 0) << not_last.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/from_document.mkv"));
}

} // namespace
