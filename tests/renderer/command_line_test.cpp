// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The arguments as a null-terminated list, and shown on one line for messages.
static std::vector<char *> argument_list(std::vector<std::string> &args, std::string &shown)
{
    // The pointers lead into the strings of args, which must therefore outlive the result and stay
    // unchanged while it is used.
    std::vector<char *> pointers;
    for (auto &arg : args) {
        pointers.push_back(arg.data());
        shown += arg + " ";
    }
    // Not counted in the argument count: callers pass args.size(), as main has argv[argc] null
    // beyond the last argument.
    pointers.push_back(nullptr);
    return pointers;
}

static command_line read(std::vector<std::string> &args, std::string &shown)
{
    std::vector<char *> pointers = argument_list(args, shown);
    return read_command_line(static_cast<int>(args.size()), pointers.data());
}

using operand_finder = std::optional<std::string> (*)(const command_line &);

struct operand_case {
    std::vector<std::string> args;
    // Empty when the finder should report nothing, which differs from finding an empty name.
    std::optional<std::string> name;
};

static void expect_operands(operand_finder find, std::vector<operand_case> cases)
{
    for (auto &c : cases) {
        std::string shown;
        EXPECT_EQ(find(read(c.args, shown)), c.name) << shown;
    }
}

static std::optional<std::string> project_file_name(const command_line &line)
{
    if (line.save != save_target::file)
        return std::nullopt;
    return line.save_name;
}

static std::optional<std::string> profile_name(const command_line &line)
{
    return line.profile_name;
}

TEST(read_command_line, saves_in_the_last_operand_that_contains_inigo_or_ends_in_melt)
{
    expect_operands(project_file_name, {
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

TEST(read_command_line, saves_on_standard_output_for_the_last_serialise_without_a_name)
{
    struct {
        std::vector<std::string> args;
        save_target save;
    } cases[] = {
        {{"colour:red"}, save_target::none},
        {{"colour:red", "-serialise"}, save_target::standard_output},
        {{"-serialise", "c.inigo", "-serialise", "-filter"}, save_target::standard_output},
        {{"-serialise", "-serialise", "c.inigo"}, save_target::file},
        {{"-serialise", "p.txt"}, save_target::none},
        // A "-serialise" taken for a consumer text counts too.
        {{"a", "-consumer", "-serialise", "self.inigo"}, save_target::file},
    };
    for (auto &c : cases) {
        std::string shown;
        EXPECT_EQ(read(c.args, shown).save, c.save) << shown;
    }
}

TEST(read_command_line, takes_the_operand_of_the_last_profile_option)
{
    expect_operands(profile_name,
                    {
                        {{"a.mp4"}, std::nullopt},
                        {{"-profile", "atsc_720p_30", "a.mp4"}, "atsc_720p_30"},
                        {{"a.mp4", "-profile", "x", "-consumer", "xml", "-profile", "./my.profile"}, "./my.profile"},
                        {{"a.mp4", "-profile"}, std::nullopt},
                        {{"-profile", "-profile", "a.mp4"}, "-profile"},
                        {{"a.mp4", "-Profile", "x"}, std::nullopt},
                    });
}

TEST(read_command_line, separates_consumers_from_the_project_text)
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
        // A consumer's settings go on past the options of the run that take
        // an operand, which MLT is not given.
        {{"a", "-consumer", "xml", "s=1", "-stall-limit", "5", "t=2", "b"}, {"xml"}, {{"s=1", "t=2"}}, {"a", "b"}},
    };
    for (auto &c : cases) {
        std::string shown;
        command_line scanned = read(c.args, shown);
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

TEST(read_command_line, keeps_each_consumer_in_its_place_for_a_text_that_holds_them)
{
    std::vector<std::string> args = {"a", "-consumer", "avformat:o.mp4", "vcodec=ffv1", "-filter",
                                     "f", "-verbose",  "-serialise",     "p.melt",      "-consumer"};
    std::string shown;
    command_line scanned = read(args, shown);
    EXPECT_EQ(
        std::vector<std::string>(scanned.text_with_consumers.begin(), scanned.text_with_consumers.end()),
        (std::vector<std::string>{"a", "-consumer", "avformat:o.mp4", "vcodec=ffv1", "-filter", "f", "-consumer"}));
}

TEST(split_consumer_text, splits_at_the_first_colon)
{
    // A missing argument and an empty one are told apart: "xml" has none, while "xml:" has an
    // empty one. Later colons belong to the argument, and null text gives neither part.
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

// Neither a name before the sign nor a value after it is required, and a leading dash does not
// rule a setting out.
TEST(is_setting, looks_for_an_equals_sign_anywhere)
{
    EXPECT_TRUE(is_setting("stats_on=1"));
    EXPECT_TRUE(is_setting("="));
    EXPECT_TRUE(is_setting("-x=y"));
    EXPECT_FALSE(is_setting("-filter"));
    EXPECT_FALSE(is_setting(""));
}

// The options read, in words: "version", "query filters", "verbose progress"…
static std::string described(const command_line &options)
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

TEST(read_command_line, reads_the_options_that_say_how_the_run_goes)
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
        EXPECT_EQ(described(read_command_line(static_cast<int>(c.args.size()), pointers.data())), c.options) << shown;
    }
}

TEST(read_command_line, gives_mlt_all_but_the_options_of_the_run_and_a_serialise_without_a_name)
{
    struct {
        std::vector<std::string> args;
        std::vector<std::string> kept;
    } cases[] = {
        {{"a", "-stall-limit", "5", "b"}, {"a", "b"}},
        {{"-stall-limit"}, {}},
        // The operands of the renderer's own options stay, whatever they say.
        {{"a", "-consumer", "-stall-limit", "x=1", "-serialise", "p.txt", "-stall-limit"},
         {"a", "-consumer", "-stall-limit", "x=1", "-serialise", "p.txt"}},
        {{"-profile", "-stall-limit", "-stall-limit", "-profile", "b"}, {"-profile", "-stall-limit", "b"}},
        // As MLT's own tool reads it, a "-serialise" followed by an option, or
        // by nothing, has no name: it is left out, or MLT would take the next
        // argument for one.
        {{"a", "-serialise", "-stall-limit", "5"}, {"a"}},
        {{"a", "-serialise"}, {"a"}},
        {{"a", "-serialise", "-filter", "f"}, {"a", "-filter", "f"}},
        {{"-serialise", "-serialise", "p.melt", "a"}, {"-serialise", "p.melt", "a"}},
        {{"a", "-repository", "/m", "b", "-repository"}, {"a", "b"}},
    };
    for (auto &c : cases) {
        std::vector<char *> pointers;
        for (auto &arg : c.args)
            pointers.push_back(arg.data());
        const std::vector<char *> kept =
            read_command_line(static_cast<int>(c.args.size()), pointers.data()).project_args;
        const auto end = std::find(kept.begin(), kept.end(), nullptr);
        ASSERT_NE(end, kept.end());
        EXPECT_EQ(std::vector<std::string>(kept.begin(), end), c.kept);
    }
}
