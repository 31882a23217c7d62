// SPDX-License-Identifier: MIT
// audioreport run end to end: against the real OpenAL Soft, whose output is
// chosen with its own ALSOFT_DRIVERS setting, and against the stand-in
// library for the paths the real one will not take on demand.

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "boingle_version.h"
#include "run_program.h"

namespace {

using lines = std::vector<std::string>;

// A final newline adds no empty line, so "a\n" and "a" split alike; tests that care about the last
// newline check it on the raw output. Empty text gives no lines.
lines split_lines(const std::string &text)
{
    lines result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Keeps the order of the parts, so a case can be put together from the shared pieces below with
// one of them left out or replaced.
lines joined(std::initializer_list<lines> parts)
{
    lines result;
    for (const lines &part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

// ---- The real library ----

// What the reference program found, by key; a key given without a value
// stands for a null string.
struct reference_answers {
    std::map<std::string, std::string> values;
    // Kept apart from the map because the "device" key repeats and later names would overwrite
    // earlier ones; the order is that of the library's list.
    std::vector<std::string> devices;
};

reference_answers ask_reference(const std::string &drivers)
{
    program_run run;
    run.program = REFERENCE;
    run.env = {"ALSOFT_DRIVERS=" + drivers};
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    reference_answers answers;
    for (const std::string &line : split_lines(result.out)) {
        // Only the first equals sign splits, so "vendor=A=B" keeps "A=B" as its value. Without
        // one, find gives npos and substr takes the whole line as the key.
        size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        std::string value = equals == std::string::npos ? "(null)" : line.substr(equals + 1);
        if (key == "device")
            answers.devices.push_back(value);
        else
            answers.values[key] = value;
    }
    return answers;
}

// The report the library's answers call for.
lines expected_report(reference_answers answers)
{
    // Indexing the map adds an empty string for a key the reference did not print, which is why
    // the answers are taken by value and not as const.
    auto &v = answers.values;
    lines report = {
        "AL_VENDOR = \"" + v["vendor"] + "\"",
        "AL_RENDERER = \"" + v["renderer"] + "\"",
        "AL_VERSION = \"" + v["version"] + "\"",
        "AL_EXTENSIONS = \"" + v["extensions"] + "\"",
        "",
    };
    // With enumeration present the line appears even for an empty device list, then with an empty
    // name. Only the first device is reported.
    if (v["enumeration"] == "1")
        report.push_back("ALC_DEVICE_SPECIFIER = \"" + (answers.devices.empty() ? "" : answers.devices[0]) + "\"");
    report.push_back("ALC_MAJOR_VERSION = " + v["major"]);
    report.push_back("ALC_MINOR_VERSION = " + v["minor"]);
    report.push_back("ALC_EXTENSIONS = \"" + v["alc_extensions"] + "\"");
    // An error here ends the report before the default device is asked for.
    if (v["first_error"] != "0") {
        report.push_back("Error #" + v["first_error"] + " occured");
        return report;
    }
    report.push_back("ALC_DEFAULT_DEVICE_SPECIFIER = \"" + v["default_device"] + "\"");
    // By now the lines are complete, so a second error only adds one at the end.
    if (v["second_error"] != "0")
        report.push_back("Error #" + v["second_error"] + " occured");
    return report;
}

TEST(audioreport_real_library, null_output_report_matches_the_library)
{
    reference_answers answers = ask_reference("null");
    ASSERT_EQ(answers.values["first_error"], "0");
    ASSERT_EQ(answers.values["second_error"], "0");
    ASSERT_FALSE(answers.values["vendor"].empty());
    lines expected = expected_report(answers);

    // The default device, and the null output's one device by name.
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"No Output"}}) {
        program_run run;
        run.program = AUDIOREPORT;
        run.args = args;
        run.env = {"ALSOFT_DRIVERS=null"};
        program_result result = run_program(run);
        EXPECT_EQ(split_lines(result.out), expected) << "arguments: " << args.size();
        EXPECT_EQ(result.out.back(), '\n');
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.files.empty());
    }
}

TEST(audioreport_real_library, all_devices_of_the_null_output)
{
    lines expected = joined({{"ALC_ALL_DEVICES_SPECIFIER = \"No Output\""}, expected_report(ask_reference("null"))});
    program_run run;
    run.program = AUDIOREPORT;
    run.args = {"--all"};
    run.env = {"ALSOFT_DRIVERS=null"};
    program_result result = run_program(run);
    EXPECT_EQ(split_lines(result.out), expected);
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST(audioreport_real_library, closed_standard_streams_keep_the_report_out_of_the_log_file)
{
    // The library opens its log file before the program starts; a closed
    // standard output would be that file. Closed, it still fails the report.
    lines expected = expected_report(ask_reference("null"));
    for (int fd : {0, 1, 2}) {
        program_run run;
        run.program = AUDIOREPORT;
        run.env = {"ALSOFT_DRIVERS=null", "ALSOFT_LOGFILE=openal.log"};
        run.closed_fds = {fd};
        program_result result = run_program(run);
        EXPECT_EQ(result.status, fd == 1 ? 1 : 0) << fd;
        EXPECT_EQ(split_lines(result.out), fd == 1 ? lines{} : expected) << fd;
        EXPECT_EQ(result.err, fd == 1 ? "audioreport: standard output: Bad file descriptor\n" : "") << fd;
        ASSERT_EQ(result.files.count("openal.log"), 1u) << fd;
        EXPECT_EQ(result.files["openal.log"].find("AL_VENDOR"), std::string::npos) << fd;
    }
}

TEST(audioreport_real_library, no_available_output_means_no_device)
{
    program_run run;
    run.program = AUDIOREPORT;
    run.env = {"ALSOFT_DRIVERS=no_such_output"};
    program_result result = run_program(run);
    EXPECT_EQ(result.out, "No default audio device available.\n");
    EXPECT_EQ(result.status, 255);
}

// ---- The stand-in ----

// The sanitized program needs the ASan runtime ahead of the stand-in.
std::string stand_in_preload()
{
    std::string asan_runtime = ASAN_RUNTIME;
    return asan_runtime.empty() ? std::string(STAND_IN) : asan_runtime + " " + STAND_IN;
}

// The last, empty entry is the blank line that divides the AL answers from the ALC ones.
const lines al_lines = {
    "AL_VENDOR = \"Stand-in Vendor\"",
    "AL_RENDERER = \"Stand-in Renderer\"",
    "AL_VERSION = \"1.1 Stand-in\"",
    "AL_EXTENSIONS = \"AL_STAND_IN_one AL_STAND_IN_two\"",
    "",
};
const lines device_line = {"ALC_DEVICE_SPECIFIER = \"Stand-in Device\""};
const lines alc_lines = {
    "ALC_MAJOR_VERSION = 3",
    "ALC_MINOR_VERSION = 7",
    "ALC_EXTENSIONS = \"ALC_ENUMERATION_EXT ALC_STAND_IN\"",
};
const lines default_line = {"ALC_DEFAULT_DEVICE_SPECIFIER = \"Stand-in Default Device\""};

const lines open_calls = {"alcOpenDevice null", "alcCreateContext device null"};
// These follow the order of al_lines, with renderer 0xb003 asked before version 0xb002. The
// alcGetError call clears any earlier error; its result is dropped, so it uses up the first code
// in STAND_IN_ERRORS.
const lines al_calls = {
    "alcMakeContextCurrent context",
    "alGetString 0xb001",
    "alGetString 0xb003",
    "alGetString 0xb002",
    "alGetString 0xb004",
    "alcGetError device",
    "alcIsExtensionPresent null ALC_ENUMERATION_EXT",
};
// On its own because it is absent when the enumeration extension is missing.
const lines device_call = {"alcGetString null 0x1005"};
// The closing alcGetError decides whether default_calls follow or the run goes straight to
// release_calls.
const lines alc_calls = {
    "alcGetIntegerv device 0x1000 1",
    "alcGetIntegerv device 0x1001 1",
    "alcGetString device 0x1006",
    "alcGetError device",
};
const lines default_calls = {"alcGetString device 0x1004", "alcGetError device"};
// The order matters: a context must stop being current before it is destroyed, and a device can be
// closed only once its contexts are gone.
const lines release_calls = {"alcMakeContextCurrent null", "alcDestroyContext context", "alcCloseDevice device"};

// Objects at namespace scope in one source file are initialized from top to bottom, so this has to
// stay below its parts and above the case table that copies it.
const lines full_report = joined({al_lines, device_line, alc_lines, default_line});
const lines full_calls = joined({open_calls, al_calls, device_call, alc_calls, default_calls, release_calls});

struct stand_in_case {
    const char *name;
    std::vector<std::string> env;
    lines report;
    int status;
    lines calls;
    std::vector<std::string> args = {};
    std::string err = "";
};

// The calls of a whole report on a device opened by name.
lines named_calls(const std::string &name)
{
    lines calls = full_calls;
    calls[0] = "alcOpenDevice " + name;
    return calls;
}

const lines all_list_calls = {"alcIsExtensionPresent null ALC_ENUMERATE_ALL_EXT", "alcGetString null 0x1013"};

const stand_in_case stand_in_cases[] = {
    {"everything_answered", {}, full_report, 0, full_calls},
    {"no_device", {"STAND_IN_NO_DEVICE=1"}, {"No default audio device available."}, 255, {"alcOpenDevice null"}},
    {"no_context",
     {"STAND_IN_NO_CONTEXT=1"},
     {"Could not create a valid context."},
     254,
     joined({open_calls, {"alcCloseDevice device"}})},
    {"error_before_the_alc_queries_is_dropped", {"STAND_IN_ERRORS=0xA004"}, full_report, 0, full_calls},
    {"error_after_the_extensions",
     {"STAND_IN_ERRORS=0,0xA003"},
     joined({al_lines, device_line, alc_lines, {"Error #40963 occured"}}),
     3,
     joined({open_calls, al_calls, device_call, alc_calls, release_calls})},
    {"error_after_the_default_device",
     {"STAND_IN_ERRORS=0,0,0xA005"},
     joined({full_report, {"Error #40965 occured"}}),
     5,
     full_calls},
    {"error_code_with_low_bits_zero_is_still_a_failure",
     {"STAND_IN_ERRORS=0,0xA000"},
     joined({al_lines, device_line, alc_lines, {"Error #40960 occured"}}),
     1,
     joined({open_calls, al_calls, device_call, alc_calls, release_calls})},
    {"second_error_code_with_low_bits_zero",
     {"STAND_IN_ERRORS=0,0,256"},
     joined({full_report, {"Error #256 occured"}}),
     1,
     full_calls},
    {"negative_error_code",
     {"STAND_IN_ERRORS=0,-1"},
     joined({al_lines, device_line, alc_lines, {"Error #-1 occured"}}),
     255,
     joined({open_calls, al_calls, device_call, alc_calls, release_calls})},
    {"no_enumeration",
     {"STAND_IN_NO_ENUMERATION=1"},
     joined({al_lines, alc_lines, default_line}),
     0,
     joined({open_calls, al_calls, alc_calls, default_calls, release_calls})},
    {"only_the_first_listed_device",
     {"STAND_IN_DEVICE_LIST=First Device|Second Device|Third"},
     joined({al_lines, {"ALC_DEVICE_SPECIFIER = \"First Device\""}, alc_lines, default_line}),
     0,
     full_calls},
    {"null_strings",
     {"STAND_IN_NULL_STRINGS=1"},
     {"AL_VENDOR = \"(null)\"", "AL_RENDERER = \"(null)\"", "AL_VERSION = \"(null)\"", "AL_EXTENSIONS = \"(null)\"", "",
      "ALC_DEVICE_SPECIFIER = \"(null)\"", "ALC_MAJOR_VERSION = 3", "ALC_MINOR_VERSION = 7",
      "ALC_EXTENSIONS = \"(null)\"", "ALC_DEFAULT_DEVICE_SPECIFIER = \"(null)\""},
     0,
     full_calls},
    {"unwritten_integers_show_zero",
     {"STAND_IN_UNWRITTEN_INTEGERS=1", "STAND_IN_ERRORS=0,0xA004"},
     joined({al_lines,
             device_line,
             {"ALC_MAJOR_VERSION = 0", "ALC_MINOR_VERSION = 0", "ALC_EXTENSIONS = \"ALC_ENUMERATION_EXT ALC_STAND_IN\"",
              "Error #40964 occured"}}),
     4,
     joined({open_calls, al_calls, device_call, alc_calls, release_calls})},
    {"a_device_by_name", {}, full_report, 0, named_calls("Second Device"), {"Second Device"}},
    {"a_device_by_name_after_the_end_of_options", {}, full_report, 0, named_calls("--all"), {"--", "--all"}},
    {"a_named_device_that_cannot_be_opened",
     {"STAND_IN_MISSING_DEVICE=Gone\x1b[2J"},
     {},
     255,
     {"alcOpenDevice Gone\x1b[2J"},
     {"Gone\x1b[2J"},
     "audioreport: Gone\\033[2J: no such audio device, or it cannot be opened\n"},
    {"every_device_listed_for_all",
     {"STAND_IN_ALL_DEVICES=One|Two"},
     joined({{"ALC_ALL_DEVICES_SPECIFIER = \"One\""},
             full_report,
             {"", "ALC_ALL_DEVICES_SPECIFIER = \"Two\""},
             full_report}),
     0,
     joined({all_list_calls, named_calls("One"), named_calls("Two")}),
     {"--all"}},
    {"all_goes_on_past_a_device_that_cannot_be_opened",
     {"STAND_IN_ALL_DEVICES=One|Two", "STAND_IN_MISSING_DEVICE=One"},
     joined({{"ALC_ALL_DEVICES_SPECIFIER = \"One\"", "", "ALC_ALL_DEVICES_SPECIFIER = \"Two\""}, full_report}),
     255,
     joined({all_list_calls, {"alcOpenDevice One"}, named_calls("Two")}),
     {"--all"},
     "audioreport: One: no such audio device, or it cannot be opened\n"},
    {"all_without_the_list_of_every_device_takes_the_device_list",
     {"STAND_IN_DEVICE_LIST=Only"},
     joined(
         {{"ALC_DEVICE_SPECIFIER = \"Only\""}, al_lines, {"ALC_DEVICE_SPECIFIER = \"Only\""}, alc_lines, default_line}),
     0,
     joined({{"alcIsExtensionPresent null ALC_ENUMERATE_ALL_EXT", "alcIsExtensionPresent null ALC_ENUMERATION_EXT",
              "alcGetString null 0x1005"},
             named_calls("Only")}),
     {"--all"}},
    {"all_without_any_list_reports_the_default_device",
     {"STAND_IN_NO_ENUMERATION=1"},
     joined({al_lines, alc_lines, default_line}),
     0,
     joined({{"alcIsExtensionPresent null ALC_ENUMERATE_ALL_EXT", "alcIsExtensionPresent null ALC_ENUMERATION_EXT"},
             open_calls,
             al_calls,
             alc_calls,
             default_calls,
             release_calls}),
     {"--all"}},
    // Killed at the first error check: what was fetched before is on the output.
    {"lines_before_a_crash_are_written",
     {"STAND_IN_KILL_AT_CALL=14"},
     joined({al_lines, device_line, alc_lines}),
     128 + 9,
     joined({open_calls, al_calls, device_call, alc_calls})},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const stand_in_case &c, std::ostream *out)
{
    *out << c.name;
}

class audioreport_stand_in : public testing::TestWithParam<stand_in_case> {};

TEST_P(audioreport_stand_in, report_status_and_calls)
{
    const stand_in_case &c = GetParam();
    program_run run;
    run.program = AUDIOREPORT;
    run.args = c.args;
    run.env = c.env;
    run.env.push_back("LD_PRELOAD=" + stand_in_preload());
    run.env.push_back("STAND_IN_LOG=calls.log");
    program_result result = run_program(run);
    EXPECT_EQ(split_lines(result.out), c.report);
    EXPECT_TRUE(result.out.empty() || result.out.back() == '\n');
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(split_lines(result.files["calls.log"]), c.calls);
    EXPECT_EQ(result.files.size(), 1u);
}

// Uses each case's own name in place of the default index.
INSTANTIATE_TEST_SUITE_P(paths, audioreport_stand_in, testing::ValuesIn(stand_in_cases),
                         [](const testing::TestParamInfo<stand_in_case> &info) { return info.param.name; });

// A report that cannot be written is a failure, said on standard error, and
// the run still lets go of the context and the device.
TEST(audioreport_stand_in_output, unwritable_output_fails)
{
    program_run run;
    run.program = "/bin/sh";
    run.args = {"-c", "export LD_PRELOAD=\"$1\"; exec \"$0\" >/dev/full", AUDIOREPORT, stand_in_preload()};
    run.env = {"STAND_IN_LOG=calls.log"};
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "audioreport: standard output: No space left on device\n");
    EXPECT_EQ(split_lines(result.files["calls.log"]),
              joined({open_calls, {"alcMakeContextCurrent context", "alGetString 0xb001"}, release_calls}));
}

// --help and --version answer wherever they stand, and a refused command
// line says what it refused: neither opens a device or makes any other call.
TEST(audioreport_command_line, answers_and_refusals_make_no_call)
{
    const std::string usage = "Usage: audioreport [--all] [DEVICE]\n";
    const std::string help = usage + "Prints what OpenAL and an audio device report about themselves: the\n"
                                     "default device, the device named DEVICE, or with --all every device that\n"
                                     "the library lists, each after a line that names it.\n"
                                     "  --all      report every device the library lists\n"
                                     "  --help     show this text\n"
                                     "  --version  show the program's version\n";
    const std::string version = std::string("audioreport (boingle tools) ") + boingle_version + "\n";
    struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--help"}, 0, help, ""},
        {{"--all", "Some Device", "--help"}, 0, help, ""},
        {{"--he"}, 0, help, ""},
        {{"--version"}, 0, version, ""},
        {{"--bogus", "--version"}, 0, version, ""},
        {{"--version", "--help"}, 0, version, ""},
        {{"-h"}, 1, "", "audioreport: -h: unknown option\n" + usage},
        {{"--alll"}, 1, "", "audioreport: --alll: unknown option\n" + usage},
        {{"--all=yes"}, 1, "", "audioreport: --all=yes: unknown option\n" + usage},
        {{"-ax"}, 1, "", "audioreport: -a: unknown option\n" + usage},
        {{"--all", "-xy"}, 1, "", "audioreport: -x: unknown option\n" + usage},
        {{"--all", "--version=2"}, 1, "", "audioreport: --version=2: unknown option\n" + usage},
        {{"One", "Two"}, 1, "", "audioreport: Two: extra operand\n" + usage},
        {{"One", "--", "-x"}, 1, "", "audioreport: -x: extra operand\n" + usage},
        {{"--all", "One"}, 1, "", "audioreport: One: a device name and --all exclude each other\n" + usage},
    };
    for (const auto &c : cases) {
        program_run run;
        run.program = AUDIOREPORT;
        run.args = c.args;
        run.env = {"LD_PRELOAD=" + stand_in_preload(), "STAND_IN_LOG=calls.log"};
        program_result result = run_program(run);
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
        EXPECT_TRUE(result.files.empty()) << c.args[0];
    }
}

} // namespace
