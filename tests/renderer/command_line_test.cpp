// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The arguments as a null-terminated list, and shown on one line for messages.
static std::vector<char *> argument_list(std::vector<std::string> &args, std::string &shown)
{
    std::vector<char *> pointers;
    for (auto &arg : args) {
        pointers.push_back(arg.data());
        shown += arg + " ";
    }
    pointers.push_back(nullptr);
    return pointers;
}

using operand_finder = std::optional<std::string> (*)(int, char *const *);

struct operand_case {
    std::vector<std::string> args;
    std::optional<std::string> name;
};

static void expect_operands(operand_finder find, std::vector<operand_case> cases)
{
    for (auto &c : cases) {
        std::string shown;
        std::vector<char *> pointers = argument_list(c.args, shown);
        EXPECT_EQ(find(static_cast<int>(c.args.size()), pointers.data()), c.name) << shown;
    }
}

TEST(find_project_file_name, takes_the_last_operand_that_contains_inigo_or_ends_in_melt)
{
    expect_operands(find_project_file_name, {
                                                {{"colour:red"}, std::nullopt},
                                                {{"colour:red", "-serialise", "p.inigo"}, "p.inigo"},
                                                {{"-serialise", "p.inigo.txt", "colour:red"}, "p.inigo.txt"},
                                                {{"colour:red", "-serialise", "p.INIGO"}, std::nullopt},
                                                {{"colour:red", "-serialise", "p.txt"}, std::nullopt},
                                                {{"colour:red", "-serialise"}, std::nullopt},
                                                {{"-serialise", "a.inigo", "-serialise", "b.inigo"}, "b.inigo"},
                                                {{"-serialise", "a.inigo", "-serialise", "b.txt"}, "a.inigo"},
                                                // As MLT's own tool reads it, an argument that begins with a
                                                // dash is no name: that "-serialise" writes to standard output.
                                                {{"-serialise", "-serialise", "c.inigo"}, "c.inigo"},
                                                {{"-serialise", "c.inigo", "-serialise"}, std::nullopt},
                                                {{"-serialise", "c.inigo", "-serialise", "-filter"}, std::nullopt},
                                                {{"-serialise", "c.inigo", "-serialise", "-x.inigo"}, std::nullopt},
                                                {{"x.inigo", "-Serialise", "y.inigo"}, std::nullopt},
                                                {{"colour:red", "-serialise", "p.melt"}, "p.melt"},
                                                {{"colour:red", "-serialise", "dir.melt/p.melt"}, "dir.melt/p.melt"},
                                                {{"colour:red", "-serialise", ".melt"}, ".melt"},
                                                {{"-serialise", "a.inigo", "-serialise", "b.melt"}, "b.melt"},
                                                {{"-serialise", "a.melt", "-serialise", "b.txt"}, "a.melt"},
                                                // Only at the end, and only in these letters.
                                                {{"colour:red", "-serialise", "p.melt.txt"}, std::nullopt},
                                                {{"colour:red", "-serialise", "p.MELT"}, std::nullopt},
                                                {{"colour:red", "-serialise", "p.meltx"}, std::nullopt},
                                                {{"colour:red", "-serialise", "melt"}, std::nullopt},
                                                {{"colour:red", "-serialise", "p_melt"}, std::nullopt},
                                            });
}

TEST(find_profile_name, takes_the_operand_of_the_last_profile_option)
{
    expect_operands(find_profile_name,
                    {
                        {{"a.mp4"}, std::nullopt},
                        {{"-profile", "atsc_720p_30", "a.mp4"}, "atsc_720p_30"},
                        {{"a.mp4", "-profile", "x", "-consumer", "xml", "-profile", "./my.profile"}, "./my.profile"},
                        {{"a.mp4", "-profile"}, std::nullopt},
                        {{"-profile", "-profile", "a.mp4"}, "-profile"},
                        {{"a.mp4", "-Profile", "x"}, std::nullopt},
                    });
}

TEST(scan_arguments, separates_consumers_from_the_project_text)
{
    using texts = std::vector<std::string>;
    struct {
        std::vector<std::string> args;
        texts consumer_texts; // "(none)" for a "-consumer" that is the last argument
        std::vector<texts> settings;
        texts project_text;
    } cases[] = {
        {{"colour:red", "out=9"}, {}, {}, {"colour:red", "out=9"}},
        {{"a", "-consumer", "xml:o.xml", "s=1", "t=2", "b=3x", "-filter", "f"},
         {"xml:o.xml"},
         {{"s=1", "t=2", "b=3x"}},
         {"a", "-filter", "f"}},
        {{"a", "-consumer", "null", "-consumer"}, {"null", "(none)"}, {{}, {}}, {"a"}},
        // Whatever follows "-consumer" is its text, "-serialise" too.
        {{"a", "-consumer", "-serialise", "p.inigo"}, {"-serialise"}, {{}}, {"a", "p.inigo"}},
        {{"a", "-serialise", "-consumer", "xml"}, {"xml"}, {{}}, {"a"}},
        {{"a", "-serialise", "b"}, {}, {}, {"a"}},
        {{"a", "-serialise"}, {}, {}, {"a"}},
        // The options that say how the run goes are no part of the project.
        {{"-verbose", "a", "-progress", "out=2", "-quiet", "-silent", "-debug", "-help", "-version", "-Quiet"},
         {},
         {},
         {"a", "out=2", "-Quiet"}},
    };
    for (auto &c : cases) {
        std::string shown;
        std::vector<char *> pointers = argument_list(c.args, shown);
        renderer_arguments scanned = scan_arguments(static_cast<int>(c.args.size()), pointers.data());
        texts consumer_texts;
        std::vector<texts> settings;
        for (const consumer_request &request : scanned.consumers) {
            consumer_texts.push_back(request.text ? request.text : "(none)");
            settings.emplace_back(request.settings.begin(), request.settings.end());
        }
        EXPECT_EQ(consumer_texts, c.consumer_texts) << shown;
        EXPECT_EQ(settings, c.settings) << shown;
        EXPECT_EQ(texts(scanned.project_text.begin(), scanned.project_text.end()), c.project_text) << shown;
    }
}

TEST(scan_arguments, keeps_each_consumer_in_its_place_for_a_text_that_holds_them)
{
    std::vector<std::string> args = {"a", "-consumer", "avformat:o.mp4", "vcodec=ffv1", "-filter",
                                     "f", "-verbose",  "-serialise",     "p.melt",      "-consumer"};
    std::string shown;
    std::vector<char *> pointers = argument_list(args, shown);
    renderer_arguments scanned = scan_arguments(static_cast<int>(args.size()), pointers.data());
    EXPECT_EQ(
        std::vector<std::string>(scanned.text_with_consumers.begin(), scanned.text_with_consumers.end()),
        (std::vector<std::string>{"a", "-consumer", "avformat:o.mp4", "vcodec=ffv1", "-filter", "f", "-consumer"}));
}

TEST(split_consumer_text, splits_at_the_first_colon)
{
    struct {
        const char *text;
        std::optional<std::string> id;
        std::optional<std::string> arg;
    } cases[] = {
        {"xml:out.xml", "xml", "out.xml"},
        {"xml", "xml", std::nullopt},
        {"xml:", "xml", ""},
        {"xml:a:b.xml", "xml", "a:b.xml"},
        {":arg", "", "arg"},
        {"-weird=text", "-weird=text", std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        consumer_name name = split_consumer_text(c.text);
        EXPECT_EQ(name.id, c.id) << (c.text ? c.text : "(none)");
        EXPECT_EQ(name.arg, c.arg) << (c.text ? c.text : "(none)");
    }
}

TEST(is_setting, looks_for_an_equals_sign_anywhere)
{
    EXPECT_TRUE(is_setting("stats_on=1"));
    EXPECT_TRUE(is_setting("="));
    EXPECT_TRUE(is_setting("-x=y"));
    EXPECT_FALSE(is_setting("-filter"));
    EXPECT_FALSE(is_setting(""));
}
