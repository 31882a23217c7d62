// SPDX-License-Identifier: MIT
// boingle-extract run end to end: arguments, listing, messages, status and
// the files it writes, for sound and for hostile datafiles.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "boingle_version.h"
#include "datafile_fixture.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// Runs the extractor as a separate process and compares its exit status, both output streams and
// the files it leaves. Simple cases go through extract, which plants the datafile as d.dat and
// drops it from the files to compare. Cases about staying inside a directory use extract_contained
// or planted_run, which put the work directory beneath a fresh one so that a write beside it
// shows. Messages are compared as exact text, so a change of wording fails here. A rule many tests
// rely on is that extraction stops at the first member that fails and keeps those already written.
program_result extract(const std::string &datafile, const std::vector<std::string> &args = {"d.dat"},
                       const std::map<std::string, std::string> &files = {},
                       const std::map<std::string, std::string> &links = {})
{
    program_run run;
    run.program = EXTRACT;
    run.args = args;
    run.files = files;
    run.files["d.dat"] = datafile;
    run.links = links;
    run.timeout_seconds = 20;
    program_result result = run_program(run);
    result.files.erase("d.dat");
    return result;
}

using file_map = std::map<std::string, std::string>;

} // namespace

TEST(boingle_extract, usage_and_missing_datafile)
{
    program_run run;
    run.program = EXTRACT;
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 1);
    // This complaint belongs on standard output with standard error left empty, whereas the failed
    // open below is reported on standard error.
    EXPECT_EQ(result.out, "dumbass, specify filename to unpack\n");
    EXPECT_EQ(result.err, "");

    run.args = {"missing.dat"};
    result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "open datafile: No such file or directory\n");
}

TEST(boingle_extract, datafiles_that_are_not_regular_files)
{
    temp_dir dir;
    ASSERT_EQ(mkdir((dir.path + "/dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
    const struct {
        const char *path;
        const char *err;
    } cases[] = {
        {"dir", "boingle-extract: dir: cannot read the datafile: Is a directory\n"},
        {"fifo", "boingle-extract: fifo: cannot read the datafile: Illegal seek\n"},
        {"/dev/null", "boingle-extract: /dev/null: damaged datafile: shorter than its 4-byte header\n"},
    };
    for (const auto &c : cases) {
        program_run run;
        run.program = EXTRACT;
        run.dir = dir.path;
        run.args = {c.path};
        run.timeout_seconds = 10;
        program_result result = run_program(run);
        EXPECT_FALSE(result.timed_out) << c.path;
        EXPECT_EQ(result.status, 1) << c.path;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(boingle_extract, one_member_example)
{
    // A count of 1, the name padded to twelve bytes, offset 0x18 = 24, size 3 and the contents: 4
    // + 20 + 3 = 27 bytes. The length is spelled out because the literal contains zero bytes.
    std::string datafile("\x01\0\0\0a\0\0\0\0\0\0\0\0\0\0\0\x18\0\0\0\x03\0\0\0xyz", 27);
    program_result result = extract(datafile);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1 entries in datafile\nDirectory Listing:\n00:\ta (3 bytes)\nExtracting a OK\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.files, (file_map{{"a", "xyz"}}));
}

TEST(boingle_extract, lists_everything_before_extracting)
{
    const std::string hundred = pattern_bytes(100, 5);
    // The members cover ordinary contents, no contents and a name that fills its field. The bytes
    // appended after the last one belong to no entry and must change neither the listing nor the
    // files.
    std::string datafile = datafile_bytes({{"h", hundred}, {"e", ""}, {"twelve_bytes", "12"}}) + "stale bytes";
    program_result result = extract(datafile);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "3 entries in datafile\nDirectory Listing:\n"
                          "00:\th (100 bytes)\n01:\te (0 bytes)\n02:\ttwelve_bytes (2 bytes)\n"
                          "Extracting h OK\nExtracting e OK\nExtracting twelve_bytes OK\n");
    EXPECT_EQ(result.files, (file_map{{"h", hundred}, {"e", ""}, {"twelve_bytes", "12"}}));
}

TEST(boingle_extract, index_is_padded_never_cut)
{
    std::vector<fixture_member> members;
    // 101 members reach index 100, the first that needs three digits; indexes below 10 get a
    // leading zero.
    for (int i = 0; i < 101; ++i)
        members.push_back({"f" + std::to_string(i), ""});
    program_result result = extract(datafile_bytes(members));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\n00:\tf0 (0 bytes)\n"), std::string::npos);
    // The text searched for runs from the last listing lines into the first extraction, so it also
    // shows that the listing is finished before any member is written.
    EXPECT_NE(result.out.find("\n99:\tf99 (0 bytes)\n100:\tf100 (0 bytes)\nExtracting f0 OK\n"), std::string::npos);
    EXPECT_EQ(result.files.size(), 101u);
}

TEST(boingle_extract, no_entries)
{
    // Zero and negative counts both mean an empty directory, which is not an error. The count is
    // still printed with its sign, and the entry bytes that follow it are ignored. Read as
    // unsigned, the smallest value would be 2147483648 entries and the run would fail as damaged.
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        program_result result = extract(le32(static_cast<std::uint32_t>(count)) + entry_bytes("a", 24, 0));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::to_string(count) + " entries in datafile\nDirectory Listing:\n");
        EXPECT_TRUE(result.files.empty());
    }
}

TEST(boingle_extract, same_name_twice_the_later_wins_and_old_files_are_truncated)
{
    // Both entries called a are extracted in directory order. The second is shorter, so bytes left
    // over from the first would show, as would any of the 5000 old bytes in b, which must end up
    // three bytes long.
    program_result result = extract(datafile_bytes({{"a", "first and longer"}, {"a", "second"}, {"b", "xyz"}}),
                                    {"d.dat"}, {{"b", std::string(5000, 'Z')}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, (file_map{{"a", "second"}, {"b", "xyz"}}));
}

TEST(boingle_extract, members_are_created_0644_and_directories_0755_less_umask)
{
    // 022 takes nothing away from 0644 or 0755, so it shows the modes asked for; 077 reduces them
    // to 0600 and 0700 and shows that the umask is respected.
    for (mode_t mask : {022, 077}) {
        temp_dir dir;
        program_run run;
        run.program = EXTRACT;
        run.dir = dir.path;
        run.args = {"-d", "d.dat"};
        run.files = {{"d.dat", datafile_bytes({{"a", "xyz"}, {"s/t/u", "stu"}})}};
        run.umask_bits = mask;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 0) << result.err;
        const struct {
            const char *path;
            mode_t mode;
        } made[] = {
            {"/a", S_IFREG | 0644}, {"/s", S_IFDIR | 0755}, {"/s/t", S_IFDIR | 0755}, {"/s/t/u", S_IFREG | 0644}};
        for (const auto &m : made) {
            // lstat looks at the name itself, so a symbolic link in place of the file or directory
            // would fail the type comparison.
            struct stat status;
            ASSERT_EQ(lstat((dir.path + m.path).c_str(), &status), 0) << m.path;
            // The type bits take part in the comparison on both sides: the umask values clear
            // permission bits only and leave S_IFREG and S_IFDIR intact.
            EXPECT_EQ(status.st_mode & (S_IFMT | 0777), m.mode & ~mask) << m.path;
        }
    }
}

TEST(boingle_extract, member_files_that_fail)
{
    // A directory part that does not exist, and a full disk.
    program_result result = extract(datafile_bytes({{"a", "xyz"}, {"nodir/b", "b"}, {"c", "c"}}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(result.out.find("Extracting")), "Extracting a OK\nExtracting nodir/b ");
    EXPECT_EQ(result.err, "cant open file: No such file or directory\nboingle-extract: nodir/b: its directory does not "
                          "exist; -d creates it\n");
    EXPECT_EQ(result.files, (file_map{{"a", "xyz"}}));

    // A directory of the member's name.
    temp_dir dir;
    ASSERT_EQ(mkdir((dir.path + "/b").c_str(), 0755), 0);
    program_run run;
    run.program = EXTRACT;
    run.dir = dir.path;
    run.args = {"d.dat"};
    run.files = {{"d.dat", datafile_bytes({{"a", "xyz"}, {"b", "b"}, {"c", "c"}})}};
    result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(result.out.find("Extracting")), "Extracting a OK\nExtracting b ");
    EXPECT_EQ(result.err, "cant open file: Is a directory\n");
    EXPECT_TRUE(fs::is_directory(dir.path + "/b"));
    EXPECT_TRUE(fs::is_empty(dir.path + "/b"));
}

TEST(boingle_extract, damaged_datafiles_extract_nothing)
{
    const struct {
        std::string datafile;
        const char *out;
        const char *err;
    } cases[] = {
        {"", "", "boingle-extract: d.dat: damaged datafile: shorter than its 4-byte header\n"},
        {std::string("\x01\0\0", 3), "", "boingle-extract: d.dat: damaged datafile: shorter than its 4-byte header\n"},
        {le32(2) + entry_bytes("a", 44, 0), "2 entries in datafile\n",
         "boingle-extract: d.dat: damaged datafile: directory of 2 entries runs past the end of the file\n"},
        {le32(0x7FFFFFFF) + entry_bytes("a", 24, 0), "2147483647 entries in datafile\n",
         "boingle-extract: d.dat: damaged datafile: directory of 2147483647 entries runs past the end of the file\n"},
        {le32(2) + entry_bytes("a", 44, 3) + entry_bytes("b", 47, 3) + "xyzab",
         "2 entries in datafile\nDirectory Listing:\n00:\ta (3 bytes)\n01:\tb (3 bytes)\n",
         "boingle-extract: d.dat: damaged datafile: entry 01 (b) runs past the end of the file\n"},
        {le32(1) + entry_bytes("a", 0xFFFFFFF0u, 0x20u),
         "1 entries in datafile\nDirectory Listing:\n00:\ta (32 bytes)\n",
         "boingle-extract: d.dat: damaged datafile: entry 00 (a) runs past the end of the file\n"},
    };
    for (const auto &c : cases) {
        program_result result = extract(c.datafile);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(result.files.empty()) << c.err;
    }
}

namespace {

// Runs the extractor two directories below a fresh one and reports whether
// anything appeared outside the directory it ran in.
struct contained_run {
    program_result result;
    std::vector<std::string> outside;
};

contained_run extract_contained(const std::string &datafile)
{
    temp_dir top;
    // Two levels down, so that names climbing by one or two steps land in places that are searched
    // afterwards. The datafile lies one level up, which keeps it out of the files reported for the
    // work directory.
    std::string work = top.path + "/outer/work";
    fs::create_directories(work);
    program_run run;
    run.program = EXTRACT;
    run.dir = work;
    run.args = {"../d.dat"};
    run.timeout_seconds = 20;
    write_file(top.path + "/outer/d.dat", datafile);
    contained_run contained;
    contained.result = run_program(run);
    for (const auto &item : fs::recursive_directory_iterator(top.path)) {
        std::string relative = fs::relative(item.path(), top.path).string();
        // rfind with position 0 can match only at the start, so it serves as a prefix test. What
        // is left after the directory and datafile made here and the contents of work is something
        // the extractor put in the wrong place.
        if (relative != "outer" && relative != "outer/d.dat" && relative.rfind("outer/work", 0) != 0)
            contained.outside.push_back(relative);
    }
    return contained;
}

} // namespace

TEST(boingle_extract, names_that_would_land_outside_are_refused)
{
    for (const char *name : {"/tmp/escaped", "..", "../escaped", "a/../../x", "sub/..", "../../../x"}) {
        contained_run run = extract_contained(datafile_bytes({{"a", "xyz"}, {name, "evil"}, {"c", "c"}}));
        EXPECT_EQ(run.result.status, 1) << name;
        EXPECT_EQ(run.result.out.substr(run.result.out.find("Extracting")),
                  "Extracting a OK\nExtracting " + std::string(name) + " ")
            << name;
        EXPECT_EQ(run.result.err, "boingle-extract: " + std::string(name) +
                                      ": refused: the name leads outside the current directory\n");
        EXPECT_EQ(run.result.files, (file_map{{"a", "xyz"}})) << name;
        EXPECT_TRUE(run.outside.empty()) << name;
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped"));
}

TEST(boingle_extract, a_member_that_is_the_datafile_is_refused)
{
    // Directly, and through a link: truncating it would lose every later member.
    const std::string datafile = datafile_bytes({{"a", "xyz"}, {"d.dat", "evil"}, {"c", "c"}});
    for (bool through_link : {false, true}) {
        program_run run;
        run.program = EXTRACT;
        run.args = {through_link ? "real.dat" : "d.dat"};
        run.files = {{through_link ? "real.dat" : "d.dat", datafile}};
        if (through_link)
            run.links = {{"d.dat", "real.dat"}};
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out.substr(result.out.find("Extracting")), "Extracting a OK\nExtracting d.dat ");
        EXPECT_EQ(result.err, "boingle-extract: d.dat: refused: it would overwrite the datafile\n");
        EXPECT_EQ(result.files[through_link ? "real.dat" : "d.dat"], datafile);
        EXPECT_EQ(result.files["a"], "xyz");
        EXPECT_EQ(result.files.count("c"), 0u);
    }
}

TEST(boingle_extract, empty_stored_name_is_refused)
{
    program_result result = extract(datafile_bytes({{"a", "xyz"}, {"", "nameless"}}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "2 entries in datafile\nDirectory Listing:\n00:\ta (3 bytes)\n01:\t (8 bytes)\n"
                          "Extracting a OK\nExtracting  ");
    EXPECT_EQ(result.err, "boingle-extract: entry 01: refused: its stored name is empty\n");
    EXPECT_EQ(result.files, (file_map{{"a", "xyz"}}));
}

TEST(boingle_extract, random_damage_never_escapes_or_crashes)
{
    // 4 + 3 × 20 bytes of directory and 3 + 0 + 40 of contents make 107 bytes, so more than half
    // of the random edits can be expected to hit the count or an entry.
    const std::string sound = datafile_bytes({{"a", "xyz"}, {"b", ""}, {"twelve_bytes", pattern_bytes(40, 2)}});
    std::uint32_t state = 12345;
    // A linear congruential generator with a constant start, so each run of the test damages the
    // same bytes and a failing round can be repeated. The low eight bits are dropped because in
    // such a generator they repeat after short periods.
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        std::string damaged = sound;
        for (int edit = 0; edit < 3; ++edit)
            damaged[next() % damaged.size()] = static_cast<char>(next() & 0xFF);
        // Every fifth round also cuts the file to a random shorter length, which can fall inside
        // the contents, the directory or the header.
        if (round % 5 == 0)
            damaged.resize(next() % damaged.size());
        contained_run run = extract_contained(damaged);
        EXPECT_FALSE(run.result.timed_out) << round;
        // An edit may touch only contents and leave a datafile that extracts well, so 0 and 1 are
        // both accepted; any other status fails.
        EXPECT_TRUE(run.result.status == 0 || run.result.status == 1) << round << ": " << run.result.status;
        EXPECT_TRUE(run.outside.empty()) << round;
    }
}

namespace {

// A work directory beside an "outside" one that holds a file and a
// directory, and whatever a case plants in the work directory first.
struct planted_run {
    // Must stay the first member: work and outside are initialised from its path, and members are
    // initialised in the order of their declaration.
    temp_dir top;
    std::string work = top.path + "/work";
    std::string outside = top.path + "/outside";
    planted_run()
    {
        fs::create_directories(work);
        fs::create_directories(outside + "/dir");
        write_file(outside + "/target", "outside bytes");
    }
    // `older_kernel`: as where openat2 and O_TMPFILE are missing.
    program_result extract(const std::string &datafile, std::vector<std::string> args = {"../d.dat"},
                           bool older_kernel = false)
    {
        // Placed beside work and outside rather than in either, so that it appears in neither
        // outside_state nor hidden_names. The default argument ../d.dat reaches it from the work
        // directory.
        write_file(top.path + "/d.dat", datafile);
        program_run run;
        run.program = EXTRACT;
        if (older_kernel)
            run.launcher = {OLDER_KERNEL};
        run.dir = work;
        run.args = args;
        run.timeout_seconds = 20;
        return run_program(run);
    }
    // Names in the work directory that the extractor may have used for its
    // temporary files.
    std::vector<std::string> hidden_names() const
    {
        std::vector<std::string> names;
        // The search covers subdirectories too, and a leading dot in the last component is the
        // only sign it goes by. Cases that use it therefore must not plant or extract names that
        // start with a dot.
        for (const auto &item : fs::recursive_directory_iterator(work))
            if (item.path().filename().string()[0] == '.')
                names.push_back(item.path().string());
        return names;
    }
    // Every path below "outside" with its bytes, to see that nothing there changed.
    file_map outside_state() const
    {
        file_map state;
        for (const auto &item : fs::recursive_directory_iterator(outside)) {
            std::string relative = fs::relative(item.path(), outside).string();
            // symlink_status does not follow links, so a link that appeared outside would not be
            // read through to its target. Anything that is not a regular file is recorded as
            // "(dir)".
            state[relative] = fs::is_regular_file(fs::symlink_status(item.path())) ? read_file(item.path()) : "(dir)";
        }
        return state;
    }
};

// Mirrors what the planted_run constructor creates outside; the two have to be changed together.
// The directory is empty, so a file written into it would add a key.
const file_map untouched_outside{{"dir", "(dir)"}, {"target", "outside bytes"}};

} // namespace

TEST(boingle_extract, whatever_stands_at_a_name_is_replaced_never_written_through)
{
    const struct {
        const char *what;
        const char *name;
        void (*plant)(const planted_run &);
    } cases[] = {
        {"link to an outside file", "m",
         [](const planted_run &r) { fs::create_symlink(r.outside + "/target", r.work + "/m"); }},
        {"relative link to an outside file", "m",
         [](const planted_run &r) { fs::create_symlink("../outside/target", r.work + "/m"); }},
        {"dangling link", "m", [](const planted_run &r) { fs::create_symlink("../outside/created", r.work + "/m"); }},
        {"hard link to an outside file", "m",
         [](const planted_run &r) { fs::create_hard_link(r.outside + "/target", r.work + "/m"); }},
        {"FIFO", "m", [](const planted_run &r) { ASSERT_EQ(mkfifo((r.work + "/m").c_str(), 0644), 0); }},
        {"link to a directory", "m", [](const planted_run &r) { fs::create_symlink("../outside/dir", r.work + "/m"); }},
        {"link in a linked directory inside", "in/m",
         [](const planted_run &r) {
             fs::create_directories(r.work + "/sub");
             fs::create_directory_symlink("sub", r.work + "/in");
             fs::create_symlink("../../outside/target", r.work + "/sub/m");
         }},
    };
    for (bool older_kernel : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(older_kernel ? "without openat2 and O_TMPFILE" : "");
            planted_run run;
            c.plant(run);
            program_result result =
                run.extract(datafile_bytes({{c.name, "member"}, {"after", "z"}}), {"../d.dat"}, older_kernel);
            EXPECT_FALSE(result.timed_out) << c.what;
            EXPECT_EQ(run.outside_state(), untouched_outside) << c.what;
            EXPECT_EQ(run.hidden_names(), std::vector<std::string>()) << c.what;
            // Resolving one component at a time, every link in a directory
            // part is refused, even one that stays inside.
            if (older_kernel && std::string(c.name).find('/') != std::string::npos) {
                EXPECT_EQ(result.status, 1) << c.what;
                EXPECT_EQ(result.err,
                          "boingle-extract: " + std::string(c.name) +
                              ": refused: a symbolic link on its path leads outside the current directory\n")
                    << c.what;
                continue;
            }
            EXPECT_EQ(result.status, 0) << c.what << ": " << result.err;
            EXPECT_EQ(result.err, "") << c.what;
            std::string path = run.work + "/" + c.name;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << c.what;
            EXPECT_EQ(read_file(path), "member") << c.what;
            EXPECT_EQ(read_file(run.work + "/after"), "z") << c.what;
        }
    }
}

TEST(boingle_extract, names_that_reach_outside_through_links_are_refused)
{
    const struct {
        const char *what;
        const char *name;
        const char *link;
        const char *target;
    } cases[] = {
        {"relative link to the outside directory", "dl/f", "dl", "../outside"},
        {"absolute link to the outside directory", "dl/f", "dl", nullptr},
        {"link to the outside directory, deeper", "dl/dir/f", "dl", "../outside"},
        {"link that climbs out from inside", "sub/up/f", "sub/up", "../.."},
        {"absolute link back inside", "dl/f", "dl", "."},
    };
    for (const auto &c : cases)
        for (bool older_kernel : {false, true}) {
            SCOPED_TRACE(older_kernel ? "without openat2 and O_TMPFILE" : "");
            planted_run run;
            fs::create_directories(run.work + "/sub");
            std::string target = c.target ? c.target : run.outside;
            if (std::string(c.what).find("back inside") != std::string::npos)
                target = run.work;
            fs::create_directory_symlink(target, run.work + "/" + c.link);
            program_result result =
                run.extract(datafile_bytes({{"a", "xyz"}, {c.name, "evil"}, {"c", "c"}}), {"../d.dat"}, older_kernel);
            EXPECT_EQ(result.status, 1) << c.what;
            EXPECT_EQ(result.out.substr(result.out.find("Extracting")),
                      "Extracting a OK\nExtracting " + std::string(c.name) + " ")
                << c.what;
            EXPECT_EQ(result.err, "boingle-extract: " + std::string(c.name) +
                                      ": refused: a symbolic link on its path leads outside the current directory\n")
                << c.what;
            EXPECT_EQ(run.outside_state(), untouched_outside) << c.what;
            EXPECT_FALSE(fs::exists(run.work + "/c")) << c.what;
            EXPECT_EQ(run.hidden_names(), std::vector<std::string>()) << c.what;
        }
}

TEST(boingle_extract, names_in_messages_are_escaped_and_written_raw)
{
    // Bytes of 0x80 and above are shown as they are only to a UTF-8 locale,
    // and there neither C1 controls nor the bidirectional controls.
    const struct {
        std::string name;
        std::string shown_in_utf8;
        std::string shown_in_c;
    } cases[] = {
        {"\033[2J", "\\033[2J", "\\033[2J"},
        {"\033]0;t\a", "\\033]0;t\\007", "\\033]0;t\\007"},
        {"\033]52;c;QQ\a", "\\033]52;c;QQ\\007", "\\033]52;c;QQ\\007"},
        {"a\n01:\tfake", "a\\n01:\\tfake", "a\\n01:\\tfake"},
        {"back\\slash", "back\\\\slash", "back\\\\slash"},
        {"del\x7f\r", "del\\177\\015", "del\\177\\015"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\\303\\251t\\303\\251"},
        {"\xc3\x9b"
         "2J",
         "\xc3\x9b"
         "2J",
         "\\303\\2332J"},
        {"bad\xff\xc3(", "bad\\377\\303(", "bad\\377\\303("},
        {"c1\xc2\x9b", "c1\\302\\233", "c1\\302\\233"},
        {"a\xe2\x80\xaa\xe2\x80\xae"
         "b",
         "a\\342\\200\\252\\342\\200\\256b", "a\\342\\200\\252\\342\\200\\256b"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\342\\201\\246x\\342\\201\\251", "\\342\\201\\246x\\342\\201\\251"},
        {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa", "\\342\\200\\251\\342\\201\\252"},
    };
    for (const auto &c : cases) {
        for (const char *locale : {"C.UTF-8", "C"}) {
            const std::string &shown = locale[1] == '.' ? c.shown_in_utf8 : c.shown_in_c;
            program_run run;
            run.program = EXTRACT;
            run.args = {"d.dat"};
            run.files = {{"d.dat", datafile_bytes({{c.name, "xyz"}})}};
            run.env = {std::string("LC_ALL=") + locale};
            program_result result = run_program(run);
            result.files.erase("d.dat");
            EXPECT_EQ(result.status, 0) << shown;
            EXPECT_EQ(result.out, "1 entries in datafile\nDirectory Listing:\n00:\t" + shown +
                                      " (3 bytes)\nExtracting " + shown + " OK\n");
            EXPECT_EQ(result.files, (file_map{{c.name, "xyz"}})) << shown;
        }
    }
    // In refusals too.
    program_result result = extract(datafile_bytes({{"\033[2J/../x", "xyz"}}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "boingle-extract: \\033[2J/../x: refused: the name leads outside the current directory\n");
}

TEST(boingle_extract, list_only_and_another_directory)
{
    const std::string datafile = datafile_bytes({{"a", "xyz"}, {"sub/b", "bee"}});
    const std::string listing = "2 entries in datafile\nDirectory Listing:\n00:\ta (3 bytes)\n01:\tsub/b (3 bytes)\n";

    program_result result = extract(datafile, {"-t", "d.dat"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, listing);
    EXPECT_TRUE(result.files.empty());

    result = extract(datafile, {"-C", "there", "d.dat"}, {{"there/sub/keep", ""}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, listing + "Extracting a OK\nExtracting sub/b OK\n");
    EXPECT_EQ(result.files, (file_map{{"there/a", "xyz"}, {"there/sub/b", "bee"}, {"there/sub/keep", ""}}));

    for (const std::vector<std::string> &args : {std::vector<std::string>{"-t", "-C", "there", "d.dat"},
                                                 std::vector<std::string>{"-C", "there", "-t", "d.dat"}}) {
        result = extract(datafile, args, {{"there/sub/keep", ""}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, listing);
        EXPECT_EQ(result.files, (file_map{{"there/sub/keep", ""}}));
    }

    // Refusals name the directory that the member would leave.
    result = extract(datafile_bytes({{"../a", "xyz"}}), {"-C", "there", "d.dat"}, {{"there/keep", ""}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "boingle-extract: ../a: refused: the name leads outside there\n");

    result = extract(datafile, {"-C", "missing", "d.dat"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "boingle-extract: missing: cannot open the directory: No such file or directory\n");

    // -t lists damage as an extraction does.
    result = extract(le32(1) + entry_bytes("a", 24, 5) + "xyz", {"-t", "d.dat"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "boingle-extract: d.dat: damaged datafile: entry 00 (a) runs past the end of the file\n");

    // Without a datafile after them, the options leave nothing to unpack.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-t"}, std::vector<std::string>{"-C", "x"},
                                                 std::vector<std::string>{"-t", "-C", "x"}}) {
        result = extract(datafile, args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "dumbass, specify filename to unpack\n");
    }
}

TEST(boingle_extract, closed_standard_streams_reach_no_file_of_its_own)
{
    std::vector<fixture_member> members;
    file_map written;
    // Member i holds i bytes made from seed i, so the sizes run from 0 to 299. A stray message or
    // a mix-up between files would change contents or length.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "m" + std::to_string(i);
        members.push_back({name, pattern_bytes(static_cast<std::size_t>(i), static_cast<std::uint32_t>(i))});
        written[name] = members.back().contents;
    }
    // A new descriptor gets the lowest free number. With 0, 1 or 2 closed, a file the program
    // opens could take that number, and text meant for a standard stream would then be written
    // into a member or the datafile.
    for (const std::vector<int> &closed : {std::vector<int>{0}, {1}, {2}, {0, 1}, {0, 1, 2}}) {
        program_run run;
        run.program = EXTRACT;
        run.args = {"d.dat"};
        run.files = {{"d.dat", datafile_bytes(members)}};
        run.closed_fds = closed;
        run.timeout_seconds = 20;
        program_result result = run_program(run);
        result.files.erase("d.dat");
        // A closed standard output fails the run at its first write, in the
        // listing: nothing is extracted.
        const bool no_output = closed.size() > 1 || closed[0] == 1;
        // Both tests are shortcuts for the sets above: those of two or more contain 1, and the set
        // of three contains 2 as well. A new set such as {0, 2} would need them rewritten.
        const bool no_error = closed.size() > 2 || closed[0] == 2;
        EXPECT_EQ(result.status, no_output ? 1 : 0) << closed.size();
        // When both streams are closed the message has nowhere to go, and the status is the only
        // sign of failure.
        EXPECT_EQ(result.err, no_output && !no_error ? "writing standard output: Bad file descriptor\n" : "")
            << closed.size();
        EXPECT_EQ(result.files, no_output ? file_map{} : written) << closed.size();
    }
}

TEST(boingle_extract, help_version_and_failed_standard_output)
{
    program_result result = extract("", {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("boingle-extract (boingle tools) ") + boingle_version + "\n");
    result = extract("", {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: boingle-extract ", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
    // Anywhere before "--", whatever else the line holds, it is answered
    // and nothing else is done.
    const std::string usage = result.out;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help", "d.dat"}, std::vector<std::string>{"d.dat", "-x", "--help", "-C"}}) {
        result = extract(datafile_bytes({{"a", "xyz"}}), args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, usage);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.files, file_map{});
    }
    result = extract(datafile_bytes({{"a", "xyz"}}), {"d.dat", "--vers"});
    EXPECT_EQ(result.out, std::string("boingle-extract (boingle tools) ") + boingle_version + "\n");
    EXPECT_EQ(result.files, file_map{});

    // Lost at the first line, which is found before any member is written,
    // with -d and -C too.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"d.dat"}, std::vector<std::string>{"-d", "-C", "o", "d.dat"}}) {
        program_run run;
        run.program = "/bin/sh";
        run.args = {"-c", "mkdir o && exec \"$0\" \"$@\" > /dev/full", EXTRACT};
        run.args.insert(run.args.end(), args.begin(), args.end());
        run.files = {{"d.dat", datafile_bytes({{"a", "xyz"}, {"sub/b", "bee"}})}};
        result = run_program(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "writing standard output: No space left on device\n");
        EXPECT_EQ(result.files, (file_map{{"d.dat", run.files["d.dat"]}}));
    }
}

TEST(boingle_extract, command_lines)
{
    const std::string datafile = datafile_bytes({{"a", "xyz"}, {"sub/b", "bee"}, {"c", "see"}});
    const std::string listing = "3 entries in datafile\nDirectory Listing:\n"
                                "00:\ta (3 bytes)\n01:\tsub/b (3 bytes)\n02:\tc (3 bytes)\n";
    const std::string usage = extract("", {"--help"}).out;
    const file_map sub{{"sub/keep", ""}};
    const struct {
        std::vector<std::string> args;
        file_map before;
        int status;
        std::string out;
        std::string err;
        file_map after;
    } cases[] = {
        // Options after the datafile count as before it.
        {{"d.dat", "-t"}, {}, 0, listing, "", {}},
        {{"d.dat", "-C", "out"},
         {{"out/sub/keep", ""}},
         0,
         listing + "Extracting a OK\nExtracting sub/b OK\nExtracting c OK\n",
         "",
         {{"out/a", "xyz"}, {"out/sub/b", "bee"}, {"out/c", "see"}, {"out/sub/keep", ""}}},
        {{"-C", "out", "d.dat", "-C", "there"},
         {{"there/sub/keep", ""}},
         0,
         listing + "Extracting a OK\nExtracting sub/b OK\nExtracting c OK\n",
         "",
         {{"there/a", "xyz"}, {"there/sub/b", "bee"}, {"there/c", "see"}, {"there/sub/keep", ""}}},
        // Members named after the datafile: only they are written, in directory order.
        {{"d.dat", "c", "a"}, {}, 0, listing + "Extracting a OK\nExtracting c OK\n", "", {{"a", "xyz"}, {"c", "see"}}},
        {{"d.dat", "sub/b", "-t", "c"}, sub, 0, listing, "", sub},
        {{"d.dat", "c", "nope", "a", "sub/"},
         {},
         1,
         listing + "Extracting a OK\nExtracting c OK\n",
         "boingle-extract: nope: not found in datafile\nboingle-extract: sub/: not found in datafile\n",
         {{"a", "xyz"}, {"c", "see"}}},
        {{"-t", "d.dat", "\033[2J"}, {}, 1, listing, "boingle-extract: \\033[2J: not found in datafile\n", {}},
        {{"d.dat", "--", "-x"}, {}, 1, listing, "boingle-extract: -x: not found in datafile\n", {}},
        {{"d.dat", "--", "-t", "a"},
         {},
         1,
         listing + "Extracting a OK\n",
         "boingle-extract: -t: not found in datafile\n",
         {{"a", "xyz"}}},
        // -n: the names alone.
        {{"-n", "d.dat"}, {}, 0, "a\nsub/b\nc\n", "", {}},
        {{"d.dat", "-n", "-t", "c", "gone"},
         {},
         1,
         "a\nsub/b\nc\n",
         "boingle-extract: gone: not found in datafile\n",
         {}},
        // -- ends the options; "-" alone is a name.
        {{"--", "-t"}, {}, 1, "", "open datafile: No such file or directory\n", {}},
        {{"--", "./-"}, {}, 1, "", "open datafile: No such file or directory\n", {}},
        // "-" is standard input, here an empty file.
        {{"-t", "-"}, {}, 1, "", "boingle-extract: -: damaged datafile: shorter than its 4-byte header\n", {}},
        // Unknown options anywhere, and -C without its directory: nothing
        // is read.
        {{"-xf", "d.dat"}, {}, 1, "", "boingle-extract: -x: unknown option\n" + usage, {}},
        {{"-x"}, {}, 1, "", "boingle-extract: -x: unknown option\n" + usage, {}},
        {{"d.dat", "-d", "--bogus", "a"}, {}, 1, "", "boingle-extract: --bogus: unknown option\n" + usage, {}},
        {{"-t", "-\033]0;t\a", "d.dat"}, {}, 1, "", "boingle-extract: -\\033: unknown option\n" + usage, {}},
        {{"d.dat", "-C"}, {}, 1, "", "boingle-extract: -C: needs a directory\n" + usage, {}},
        {{"-C"}, {}, 1, "", "boingle-extract: -C: needs a directory\n" + usage, {}},
        {{"-C", "-", "d.dat"},
         {},
         1,
         "",
         "boingle-extract: -: a directory cannot be standard output; one of that name is ./-\n",
         {}},
        // The listing as fields.
        {{"--tsv", "d.dat"}, {}, 0, "0\t3\ta\n1\t3\tsub/b\n2\t3\tc\n", "", {}},
        // -d makes the directories a member needs.
        {{"d.dat", "-d", "sub/b"}, {}, 0, listing + "Extracting sub/b OK\n", "", {{"sub/b", "bee"}}},
    };
    for (const auto &c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        program_result result = extract(datafile, c.args, c.before);
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(result.out, c.out) << shown;
        EXPECT_EQ(result.err, c.err) << shown;
        EXPECT_EQ(result.files, c.after) << shown;
    }
}

TEST(boingle_extract, a_datafile_on_standard_input_is_read_from_a_file_never_a_pipe)
{
    const std::string datafile = datafile_bytes({{"a", "xyz"}, {"b", "bee"}});
    program_run run;
    run.program = "/bin/sh";
    run.args = {"-c", "\"$0\" --tsv - < d.dat && \"$0\" -C out - b < d.dat > /dev/null && cat d.dat | \"$0\" -",
                EXTRACT};
    run.files = {{"d.dat", datafile}, {"out/keep", ""}};
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0\t3\ta\n1\t3\tb\n");
    EXPECT_EQ(result.err, "boingle-extract: -: standard input is not a regular file; the datafile is read by offset\n");
    EXPECT_EQ(result.files, (file_map{{"d.dat", datafile}, {"out/keep", ""}, {"out/b", "bee"}}));
}

TEST(boingle_extract, selection_and_names_of_a_datafile_without_entries)
{
    const std::string empty = le32(0);
    program_result result = extract(empty, {"d.dat", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0 entries in datafile\nDirectory Listing:\n");
    EXPECT_EQ(result.err, "boingle-extract: a: not found in datafile\n");

    result = extract(empty, {"-n", "d.dat"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    // Two entries of one name: both are written, the later last, as without a selection.
    result = extract(datafile_bytes({{"a", "first"}, {"b", "bee"}, {"a", "second"}}), {"d.dat", "a"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.substr(result.out.find("Extracting")), "Extracting a OK\nExtracting a OK\n");
    EXPECT_EQ(result.files, (file_map{{"a", "second"}}));

    // -n shows names as every listing does, one a line whatever they hold.
    result = extract(datafile_bytes({{"a\n01:\tfake", ""}, {"back\\slash", ""}, {"\033[2J", ""}}), {"-n", "d.dat"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "a\\n01:\\tfake\nback\\\\slash\n\\033[2J\n");
}

TEST(boingle_extract, directories_made_by_d_stay_beneath_the_target)
{
    const struct {
        const char *what;
        const char *name;
        void (*plant)(const planted_run &);
        const char *err;       // "" when the member is written
        const char *older_err; // without openat2, when it differs
    } cases[] = {
        {"nothing in the way", "new/deeper/m", [](const planted_run &) {}, "", nullptr},
        {"an existing directory", "sub/new/m", [](const planted_run &r) { fs::create_directories(r.work + "/sub"); },
         "", nullptr},
        {"a link that stays inside", "in/new/m",
         [](const planted_run &r) {
             fs::create_directories(r.work + "/sub");
             fs::create_directory_symlink("sub", r.work + "/in");
         },
         "", "boingle-extract: in/new/m: refused: a symbolic link on its path leads outside the current directory\n"},
        {"a link to the outside directory", "dl/new/m",
         [](const planted_run &r) { fs::create_directory_symlink("../outside", r.work + "/dl"); },
         "boingle-extract: dl/new/m: refused: a symbolic link on its path leads outside the current directory\n",
         nullptr},
        {"an absolute link to the outside directory", "dl/new/m",
         [](const planted_run &r) { fs::create_directory_symlink(r.outside, r.work + "/dl"); },
         "boingle-extract: dl/new/m: refused: a symbolic link on its path leads outside the current directory\n",
         nullptr},
        {"a dangling link that leads outside", "dl/m",
         [](const planted_run &r) { fs::create_symlink("../outside/made", r.work + "/dl"); },
         "boingle-extract: dl/m: refused: a symbolic link on its path leads outside the current directory\n", nullptr},
        {"a link deeper down to the outside", "sub/dl/new/m",
         [](const planted_run &r) {
             fs::create_directories(r.work + "/sub");
             fs::create_directory_symlink("../../outside/dir", r.work + "/sub/dl");
         },
         "boingle-extract: sub/dl/new/m: refused: a symbolic link on its path leads outside the current directory\n",
         nullptr},
        {"a link to an outside file", "dl/m",
         [](const planted_run &r) { fs::create_symlink("../outside/target", r.work + "/dl"); },
         "boingle-extract: dl/m: refused: a symbolic link on its path leads outside the current directory\n", nullptr},
        {"a dangling link that stays inside", "in/m",
         [](const planted_run &r) { fs::create_symlink("missing", r.work + "/in"); },
         "cant open file: No such file or directory\n",
         "boingle-extract: in/m: refused: a symbolic link on its path leads outside the current directory\n"},
        {"a file", "f/new/m", [](const planted_run &r) { write_file(r.work + "/f", "file"); },
         "cant open file: Not a directory\n", nullptr},
    };
    for (bool older_kernel : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(older_kernel ? "without openat2 and O_TMPFILE" : "");
            planted_run run;
            c.plant(run);
            const std::string err = older_kernel && c.older_err ? c.older_err : c.err;
            program_result result = run.extract(datafile_bytes({{"a", "xyz"}, {c.name, "member"}, {"after", "z"}}),
                                                {"-d", "../d.dat"}, older_kernel);
            EXPECT_FALSE(result.timed_out) << c.what;
            EXPECT_EQ(result.err, err) << c.what;
            EXPECT_EQ(result.status, err.empty() ? 0 : 1) << c.what;
            EXPECT_EQ(run.outside_state(), untouched_outside) << c.what;
            EXPECT_EQ(read_file(run.work + "/a"), "xyz") << c.what;
            if (!err.empty()) {
                EXPECT_FALSE(fs::exists(run.work + "/after")) << c.what;
                continue;
            }
            EXPECT_EQ(read_file(run.work + "/" + c.name), "member") << c.what;
            EXPECT_EQ(read_file(run.work + "/after"), "z") << c.what;
        }
    }
}
