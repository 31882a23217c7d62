// SPDX-License-Identifier: MIT
#include "project_files.h"

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

TEST(clip_arguments, leaves_out_options_their_operands_and_settings)
{
    const std::vector<std::string> args = {"a.inigo", "out=4",     "-filter",   "b.inigo",   "-track",
                                           "c.mlt",   "-consumer", "xml:d.mlt", "e=f.inigo", "-serialise",
                                           "g.inigo", "-blank",    "5",         "h.mp4"};
    EXPECT_EQ(clip_arguments(args), (std::vector<std::string>{"a.inigo", "c.mlt", "h.mp4"}));
}

TEST(follow_project_files, reaches_each_file_once_and_finds_a_loop_however_deep)
{
    temp_dir dir;
    const std::string d = dir.path + "/";
    // a names b twice, and b names c: no loop, three files.
    write_file(d + "a.inigo", d + "b.inigo\n" + d + "b.inigo\n");
    write_file(d + "b.inigo", "colour:red\nxml:" + d + "c.doc\n");
    write_file(d + "c.doc", "<mlt><producer><property name=\"resource\">red</property></producer></mlt>\n");
    project_files found = follow_project_files({d + "a.inigo"});
    EXPECT_TRUE(found.loop.empty());
    EXPECT_EQ(found.files.size(), 3u);

    // c, relative to its own directory, names a again.
    write_file(d + "c.doc", "<mlt root=\"" + dir.path +
                                "\"><chain><property name=\"mlt_service\">melt_file</property>"
                                "<property name=\"resource\">a.inigo</property></chain></mlt>\n");
    found = follow_project_files({"colour:blue", d + "a.inigo"});
    EXPECT_EQ(found.loop, (std::vector<std::string>{d + "a.inigo", d + "b.inigo", d + "c.doc", "a.inigo"}));

    // A name that is no file, and a document that is no XML, end the way.
    write_file(d + "c.doc", "not xml");
    EXPECT_TRUE(follow_project_files({d + "a.inigo", d + "missing.inigo"}).loop.empty());
}

TEST(read_document_consumer, takes_attributes_and_properties_as_settings)
{
    temp_dir dir;
    write_file(dir.path + "/one.mlt", "<mlt><consumer mlt_service=\"avformat\" target=\"o.mkv\">"
                                      "<property name=\"vcodec\">ffv1</property></consumer></mlt>\n");
    std::optional<document_consumer> one = read_document_consumer(dir.path + "/one.mlt");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->text, "avformat");
    EXPECT_EQ(one->settings, (std::vector<std::string>{"target=o.mkv", "vcodec=ffv1"}));

    write_file(dir.path + "/two.mlt", "<mlt><consumer mlt_service=\"xml\" resource=\"a.xml\"/>"
                                      "<consumer mlt_service=\"avformat\" target=\"b.mkv\"/></mlt>\n");
    std::optional<document_consumer> two = read_document_consumer(dir.path + "/two.mlt");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->text, "multi");
    EXPECT_EQ(two->settings, (std::vector<std::string>{"0=xml", "0.resource=a.xml", "1=avformat", "1.target=b.mkv"}));

    write_file(dir.path + "/none.mlt", "<mlt><producer/></mlt>\n");
    EXPECT_FALSE(read_document_consumer(dir.path + "/none.mlt"));
    EXPECT_FALSE(read_document_consumer(dir.path + "/missing.mlt"));
}

} // namespace
