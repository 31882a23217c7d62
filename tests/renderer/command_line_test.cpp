#include "command_line.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

static std::optional<std::string> project_name_of(std::vector<std::string> args)
{
    std::vector<char *> pointers;
    for (auto &arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return find_project_file_name(static_cast<int>(args.size()), pointers.data());
}

TEST(FindProjectFileName, TakesTheLastOperandThatContainsInigo)
{
    struct {
        std::vector<std::string> args;
        std::optional<std::string> name;
    } cases[] = {
        {{"colour:red"}, std::nullopt},
        {{"colour:red", "-serialise", "p.inigo"}, "p.inigo"},
        {{"-serialise", "p.inigo.txt", "colour:red"}, "p.inigo.txt"},
        {{"colour:red", "-serialise", "p.INIGO"}, std::nullopt},
        {{"colour:red", "-serialise", "p.txt"}, std::nullopt},
        {{"colour:red", "-serialise"}, std::nullopt},
        {{"-serialise", "a.inigo", "-serialise", "b.inigo"}, "b.inigo"},
        {{"-serialise", "a.inigo", "-serialise", "b.txt"}, "a.inigo"},
        // The operand is stepped over, so it is never taken for the option itself.
        {{"-serialise", "-serialise", "c.inigo"}, std::nullopt},
        {{"x.inigo", "-Serialise", "y.inigo"}, std::nullopt},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &arg : c.args)
            shown += arg + " ";
        EXPECT_EQ(project_name_of(c.args), c.name) << shown;
    }
}

TEST(SplitConsumerText, SplitsAtTheFirstColon)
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

TEST(IsSetting, LooksForAnEqualsSignAnywhere)
{
    EXPECT_TRUE(is_setting("stats_on=1"));
    EXPECT_TRUE(is_setting("="));
    EXPECT_TRUE(is_setting("-x=y"));
    EXPECT_FALSE(is_setting("-filter"));
    EXPECT_FALSE(is_setting(""));
}
