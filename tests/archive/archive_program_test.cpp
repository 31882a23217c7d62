// SPDX-License-Identifier: MIT
// boingle-archive run end to end: arguments, messages, status, files left.
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boingle_version.h"
#include "datafile_fixture.h"
#include "other_user.h"
#include "run_program.h"

namespace {

// Runs the packer as a separate process and compares its exit status, its two output streams and
// the files left behind with exact expected values. The helper here serves the plain cases:
// arguments, input files by name and symbolic links go in, and one result comes back. Tests that
// need a directory of their own, a umask, an environment, closed descriptors or another launching
// program fill in a program_run themselves. Expected datafiles are built independently of the
// packer, from literal bytes or the fixture functions, so the layout is checked along with the
// messages.
program_result archive(const std::vector<std::string> &args, const std::map<std::string, std::string> &files = {},
                       const std::map<std::string, std::string> &links = {})
{
    program_run run;
    run.program = ARCHIVE;
    run.args = args;
    run.files = files;
    run.links = links;
    run.timeout_seconds = 20;
    return run_program(run);
}

// The smallest useful datafile, spelled out byte by byte: a 4-byte little-endian count of 1, a
// 12-byte name field padded with NULs, the offset 0x18, the size 3 and the contents. The offset is
// 4 + 12 + 4 + 4 = 24, and three bytes of contents give 27. The explicit length is needed because
// the string would otherwise end at the first NUL.
const std::string xyz_datafile("\x01\0\0\0"
                               "a\0\0\0\0\0\0\0\0\0\0\0"
                               "\x18\0\0\0"
                               "\x03\0\0\0"
                               "xyz",
                               27);

} // namespace

TEST(boingle_archive, usage_complaints_create_nothing)
{
    const std::string usage = archive({"--help"}).out;
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{}, "You must specify output filename with -o\n", ""},
        {{"a", "b"}, "You must specify output filename with -o\n", ""},
        {{"-o"}, "You must specify output filename with -o\n", ""},
        {{"a", "-ofile"}, "You must specify some files to pack, duh\n", ""},
        {{"-o", "out.dat"}, "You must specify some files to pack, duh\n", ""},
        {{"-C", "a", "-T", "-o"}, "", "boingle-archive: -T: needs a value before -o\n" + usage},
        {{"a", "-x", "-o", "out.dat"}, "", "boingle-archive: -x: unknown option\n" + usage},
    };
    for (const auto &c : cases) {
        program_result result = archive(c.args, {{"a", "x"}});
        EXPECT_EQ(result.status, 1) << c.args.size();
        EXPECT_EQ(result.out, c.out) << c.args.size();
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.files.size(), 1u) << c.args.size();
    }
}

TEST(boingle_archive, one_member_example)
{
    program_result result = archive({"-o", "out.dat", "a"}, {{"a", "xyz"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1 files to pack\nOpened out.dat\nadding a  OK\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.files["out.dat"], xyz_datafile);
}

TEST(boingle_archive, hundred_and_empty_member_example)
{
    // The header is 4 bytes and each entry 20, so with two members the contents start at 4 + 2 *
    // 20 = 44. The empty member still gets an entry: its offset is 44 + 100 = 144, which is also
    // the length of the whole datafile, and its size is 0.
    const std::string hundred = pattern_bytes(100, 3);
    program_result result = archive({"-o", "out.dat", "h", "e"}, {{"h", hundred}, {"e", ""}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "2 files to pack\nOpened out.dat\nadding h  OK\nadding e  OK\n");
    std::string expected = le32(2) + entry_bytes("h", 44, 100) + entry_bytes("e", 144, 0) + hundred;
    EXPECT_EQ(expected.size(), 144u);
    EXPECT_EQ(result.files["out.dat"], expected);
}

TEST(boingle_archive, option_scan_and_member_names)
{
    std::map<std::string, std::string> files{
        {"ign1", "1"}, {"m1", "one"}, {"-oz", "dash"}, {"sub/f", "in sub"}, {"twelve_bytes", "12"}};
    program_result result =
        archive({"ign1", "missing", "-", "-o", "out.dat", "m1", "-oz", "sub/f", "twelve_bytes", "m1"}, files);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "5 files to pack\nOpened out.dat\nadding m1  OK\nadding -oz  OK\nadding sub/f  OK\n"
                          "adding twelve_bytes  OK\nadding m1  OK\n");
    EXPECT_EQ(
        result.files["out.dat"],
        datafile_bytes({{"m1", "one"}, {"-oz", "dash"}, {"sub/f", "in sub"}, {"twelve_bytes", "12"}, {"m1", "one"}}));
}

TEST(boingle_archive, first_pass_refusals_leave_the_datafile_alone)
{
    const std::string old_datafile = "an existing file that must not change";
    const struct {
        std::vector<std::string> members;
        const char *err;
        const char *datafile = "out.dat";
    } cases[] = {
        {{"a", "missing", "thirteen_byte"}, "missing is not accessible: No such file or directory\n"},
        {{"missing_and_long"}, "missing_and_long is not accessible: No such file or directory\n"},
        {{"a/x"}, "a/x is not accessible: Not a directory\n"},
        {{"thirteen_byte", "missing"}, "filename thirteen_byte is longer than 12 chars\n"},
        {{"a", "dir"}, "boingle-archive: dir: not a regular file\n"},
        {{"/dev/null"}, "boingle-archive: /dev/null: not a regular file\n"},
        {{"a", "fifo"}, "boingle-archive: fifo: not a regular file\n"},
        {{"a", "out.dat"}, "boingle-archive: out.dat: is the packfile itself\n"},
        {{"same"}, "boingle-archive: same: is the packfile itself\n"},
        {{"a", "/etc/passwd"},
         "boingle-archive: /etc/passwd: cannot be stored: the name leads outside the current directory\n"},
        {{"dir/../a"}, "boingle-archive: dir/../a: cannot be stored: the name leads outside the current directory\n"},
        {{"e\033]0;t\a\n"}, "e\\033]0;t\\007\\n is not accessible: No such file or directory\n"},
        // Datafile paths that are not regular files, before any member.
        {{"missing"}, "boingle-archive: full: the packfile is not a regular file\n", "full"},
        {{"missing"}, "boingle-archive: fifo: the packfile is not a regular file\n", "fifo"},
        {{"missing"}, "boingle-archive: dir: the packfile is not a regular file\n", "dir"},
        {{"missing"}, "boingle-archive: /dev/null: the packfile is not a regular file\n", "/dev/null"},
    };
    for (const auto &c : cases) {
        temp_dir dir;
        ASSERT_EQ(mkdir((dir.path + "/dir").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
        program_run run;
        run.program = ARCHIVE;
        run.dir = dir.path;
        run.args = {"-o", c.datafile};
        run.args.insert(run.args.end(), c.members.begin(), c.members.end());
        run.files = {{"a", "xyz"}, {"thirteen_byte", "long"}, {"out.dat", old_datafile}};
        run.links = {{"same", "out.dat"}, {"full", "/dev/full"}};
        run.timeout_seconds = 10;
        program_result result = run_program(run);
        EXPECT_FALSE(result.timed_out) << c.err;
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.out, std::to_string(c.members.size()) + " files to pack\n");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.files["out.dat"], old_datafile) << c.err;
        EXPECT_EQ(result.files.size(), 3u) << c.err;
    }
}

TEST(boingle_archive, a_datafile_on_standard_output)
{
    // Into a pipe and into a file, with the progress on standard error and
    // a sparse member's holes written out as zeros.
    const std::string expected = datafile_bytes({{"a", "xyz"}, {"big", std::string(70000, '\0') + "end"}});
    const std::string progress = "2 files to pack\nOpened -\nadding a  OK\nadding big  OK\n";
    for (const char *into : {"| cat > out.dat", "> out.dat"}) {
        program_run run;
        run.program = "/bin/sh";
        run.args = {"-c", std::string("truncate -s 70000 big && printf end >> big && \"$0\" -o - a big ") + into,
                    ARCHIVE};
        run.files = {{"a", "xyz"}};
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 0) << into;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, progress);
        EXPECT_TRUE(result.files["out.dat"] == expected) << into;
    }
    // Refused by name: standard output as a member's own file or the list,
    // "-" as a member or as -C's directory.
    const struct {
        const char *command;
        const char *err;
    } refused[] = {
        {"\"$0\" -o - a b >> a", "boingle-archive: a: is the packfile itself\n"},
        {"\"$0\" -T list -o - >> list", "boingle-archive: list: the name list is the packfile itself\n"},
        {"\"$0\" -o - a - > out.dat",
         "boingle-archive: -: standard input cannot be a member; a file of that name goes after --\n"},
        {"\"$0\" -C - -o - a > out.dat",
         "boingle-archive: -: a directory cannot be standard input; one of that name is ./-\n"},
    };
    for (const auto &c : refused) {
        program_run run;
        run.program = "/bin/sh";
        run.args = {"-c", c.command, ARCHIVE};
        run.files = {{"a", "xyz"}, {"b", "bee"}, {"list", "a\n"}};
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 1) << c.command;
        const std::string err = c.err;
        EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), err.size())), err) << c.command;
        EXPECT_EQ(result.files["a"], "xyz");
        EXPECT_EQ(result.files["list"], "a\n");
        EXPECT_EQ(result.files["out.dat"], "");
    }
}

TEST(boingle_archive, a_name_list_that_is_the_packfile_is_refused_before_anything_is_written)
{
    // The datafile named as itself, and through a link to it.
    for (const char *datafile : {"list", "same"}) {
        program_run run;
        run.program = ARCHIVE;
        run.args = {"-T", "list", "-o", datafile, "a"};
        run.files = {{"a", "xyz"}, {"list", "a\n"}};
        run.links = {{"same", "list"}};
        run.timeout_seconds = 10;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 1) << datafile;
        EXPECT_EQ(result.out, "2 files to pack\n");
        EXPECT_EQ(result.err, "boingle-archive: list: the name list is the packfile itself\n");
        EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"a", "xyz"}, {"list", "a\n"}}));
    }
}

TEST(boingle_archive, datafile_is_truncated_and_created_0644_less_umask)
{
    // The old datafile is 1000 bytes long and the new one 27, so a write over the old bytes that
    // did not cut the length would leave a tail of Z and fail the comparison.
    program_result result = archive({"-o", "out.dat", "a"}, {{"a", "xyz"}, {"out.dat", std::string(1000, 'Z')}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files["out.dat"], xyz_datafile);

    // A new datafile asks for mode 0644 and the umask takes bits away: 022 leaves 0644, 027 leaves
    // 0640, and 0 leaves 0644 rather than adding write permission for others.
    for (mode_t mask : {022, 027, 0}) {
        temp_dir dir;
        program_run run;
        run.program = ARCHIVE;
        run.dir = dir.path;
        run.args = {"-o", "out.dat", "a"};
        run.files = {{"a", "xyz"}};
        run.umask_bits = mask;
        EXPECT_EQ(run_program(run).status, 0);
        struct stat status;
        ASSERT_EQ(stat((dir.path + "/out.dat").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644 & ~mask) << mask;
    }
}

TEST(boingle_archive, datafile_that_cannot_be_opened)
{
    // The member a passes the first pass, so the failure comes from opening the datafile. The
    // count has been printed by then, but "Opened" has not, and the parent directory is not
    // created on demand.
    program_result result = archive({"-o", "nodir/out.dat", "a"}, {{"a", "xyz"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "1 files to pack\n");
    EXPECT_EQ(result.err, "opening packfile: No such file or directory\n");
}

TEST(boingle_archive, a_datafile_reached_through_a_link_is_replaced_where_it_leads)
{
    temp_dir dir;
    program_run run;
    run.program = ARCHIVE;
    run.dir = dir.path;
    run.args = {"-o", "link.dat", "a"};
    run.files = {{"a", "xyz"}, {"real/out.dat", "old"}};
    run.links = {{"link.dat", "real/out.dat"}};
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.files["real/out.dat"], xyz_datafile);
    // lstat looks at the link itself where stat would follow it. If the new datafile had been
    // renamed over link.dat, the link would now be a regular file and real/out.dat would still
    // hold "old".
    struct stat status;
    ASSERT_EQ(lstat((dir.path + "/link.dat").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST(boingle_archive, member_that_delivers_less_than_its_size)
{
    // Sysfs attributes report 4096 bytes and deliver a few.
    const char *attribute = "/sys/kernel/uevent_seqnum";
    struct stat status;
    if (stat(attribute, &status) != 0 || status.st_size != 4096)
        GTEST_SKIP() << "no sysfs attribute to read";
    program_result result = archive({"-o", "out.dat", "a", "sys", "a"}, {{"a", "xyz"}}, {{"sys", attribute}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "3 files to pack\nOpened out.dat\nadding a  OK\nadding sys ");
    EXPECT_EQ(result.err.rfind("boingle-archive: sys: file ended after ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(" of its 4096 bytes\n"), std::string::npos) << result.err;
}

// Runs the builder in `dir` as an unprivileged user: root reads and writes
// everything. False when that cannot be done here.
bool run_unprivileged(program_run &run, const std::string &dir, const temp_dir &copies)
{
    run.dir = dir;
    run.program = ARCHIVE;
    if (!unprivileged_launcher(run.launcher))
        return false;
    if (!run.launcher.empty())
        run.program = copy_for_every_user(ARCHIVE, copies);
    return true;
}

TEST(boingle_archive, member_that_cannot_be_read_is_refused_in_the_first_pass)
{
    // The status query needs no read permission; the open does.
    temp_dir dir, copies;
    program_run run;
    run.files = {{"a", "xyz"}, {"b", "secret"}, {"c", "never"}, {"out.dat", "old datafile"}};
    run.args = {"-o", "out.dat", "a", "b", "c"};
    if (!run_unprivileged(run, dir.path, copies))
        GTEST_SKIP() << "running as root without setpriv";
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    for (const char *name : {"a", "b", "c", "out.dat"}) {
        std::string path = dir.path + "/" + name;
        write_file(path, run.files[name]);
        ASSERT_EQ(chmod(path.c_str(), std::string(name) == "b" ? 0 : 0666), 0);
    }
    run.files.clear();
    run.collect_files = false; // b is unreadable to a test that is not root
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "3 files to pack\n");
    EXPECT_EQ(result.err, "boingle-archive: b: not readable: Permission denied\n");
    EXPECT_EQ(read_file(dir.path + "/out.dat"), "old datafile");
}

TEST(boingle_archive, datafile_the_user_may_not_write_is_kept)
{
    // The directory is writable, so a rename could replace the datafile; a
    // write in place could not, and neither may the pack.
    temp_dir dir, copies;
    program_run run;
    run.args = {"-o", "out.dat", "a"};
    if (!run_unprivileged(run, dir.path, copies))
        GTEST_SKIP() << "running as root without setpriv";
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    write_file(dir.path + "/a", "xyz");
    write_file(dir.path + "/out.dat", "old datafile");
    ASSERT_EQ(chmod((dir.path + "/a").c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir.path + "/out.dat").c_str(), 0444), 0);
    program_result result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "1 files to pack\n");
    EXPECT_EQ(result.err, "opening packfile: Permission denied\n");
    EXPECT_EQ(read_file(dir.path + "/out.dat"), "old datafile");
    EXPECT_EQ(result.files.size(), 2u); // no temporary file beside them
}

TEST(boingle_archive, names_in_messages_are_escaped_and_stored_raw)
{
    // Ten bytes, within the limit of 12: an escape sequence, a backslash, a newline, the byte
    // 0xff, which is never valid in UTF-8, and the valid two-byte sequence 0xc3 0xa9.
    const std::string name = "\033[2J\\x\n\xff\xc3\xa9";
    for (const char *locale : {"C.UTF-8", "C"}) {
        program_run run;
        run.program = ARCHIVE;
        run.args = {"-o", "o\tut.dat", name};
        run.files = {{name, "xyz"}};
        run.env = {std::string("LC_ALL=") + locale};
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 0) << result.err;
        // The test locale[1] == '.' picks out "C.UTF-8"; in "C" that position holds the
        // terminating NUL. Just the valid two-byte sequence depends on the locale, shown raw in
        // UTF-8 and as \303\251 otherwise. The byte 0xff becomes \377 in both.
        EXPECT_EQ(result.out, std::string("1 files to pack\nOpened o\\tut.dat\nadding \\033[2J\\\\x\\n\\377") +
                                  (locale[1] == '.' ? "\xc3\xa9" : "\\303\\251") + "  OK\n");
        // Escaping is for messages alone: the stored name and the datafile's own name keep their
        // raw bytes in either locale.
        EXPECT_EQ(result.files["o\tut.dat"], datafile_bytes({{name, "xyz"}}));
    }
}

TEST(boingle_archive, member_that_grows_while_packed_fails_and_keeps_the_old_datafile)
{
    // A /proc file reports no size and then delivers bytes.
    struct stat status;
    if (stat("/proc/self/status", &status) != 0 || status.st_size != 0)
        GTEST_SKIP() << "no /proc file that grows";
    program_result result = archive({"-o", "out.dat", "a", "grows"}, {{"a", "xyz"}, {"out.dat", "old datafile"}},
                                    {{"grows", "/proc/self/status"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "2 files to pack\nOpened out.dat\nadding a  OK\nadding grows ");
    EXPECT_EQ(result.err, "boingle-archive: grows: grew while it was packed\n");
    EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"a", "xyz"}, {"out.dat", "old datafile"}}));
}

TEST(boingle_archive, without_unnamed_files_a_named_temporary_file_is_used_and_never_left)
{
    // As on a file system without O_TMPFILE: the datafile is written under a
    // hidden name first.
    struct stat proc_status;
    const bool have_growing = stat("/proc/self/status", &proc_status) == 0 && proc_status.st_size == 0;
    const struct {
        const char *what;
        std::map<std::string, std::string> files;
        bool grows;
        std::map<std::string, std::string> left;
    } cases[] = {
        {"new datafile", {{"a", "xyz"}}, false, {{"a", "xyz"}, {"out.dat", xyz_datafile}}},
        {"old datafile replaced",
         {{"a", "xyz"}, {"out.dat", "old datafile"}},
         false,
         {{"a", "xyz"}, {"out.dat", xyz_datafile}}},
        {"failed pack", {{"a", "xyz"}, {"out.dat", "old datafile"}}, true, {{"a", "xyz"}, {"out.dat", "old datafile"}}},
    };
    for (const auto &c : cases) {
        if (c.grows && !have_growing)
            continue;
        program_run run;
        run.program = ARCHIVE;
        run.launcher = {OLDER_KERNEL};
        run.args = {"-o", "out.dat", "a"};
        if (c.grows)
            run.args.push_back("grows");
        run.files = c.files;
        if (c.grows)
            run.links = {{"grows", "/proc/self/status"}};
        run.timeout_seconds = 20;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, c.grows ? 1 : 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.err, c.grows ? "boingle-archive: grows: grew while it was packed\n" : "") << c.what;
        EXPECT_EQ(result.files, c.left) << c.what;
    }
}

TEST(boingle_archive, standard_output_that_fails)
{
    program_run run;
    run.program = "/bin/sh";
    // The word after the command string becomes $0 and the rest become "$@", so the shell starts
    // ARCHIVE with -o out.dat a and its output sent to /dev/full, where writes fail with ENOSPC.
    // Because of exec the packer takes the shell's place, and the status seen is its own.
    run.args = {"-c", "exec \"$0\" \"$@\" > /dev/full", ARCHIVE, "-o", "out.dat", "a"};
    // Standard output is written out before the datafile is replaced, and a
    // failure there leaves the old one, or none, as it was.
    for (const std::map<std::string, std::string> &before :
         {std::map<std::string, std::string>{{"a", "xyz"}}, {{"a", "xyz"}, {"out.dat", "old datafile"}}}) {
        run.files = before;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "writing standard output: No space left on device\n");
        // In the first round no out.dat may appear, and in the second the old one must be
        // unchanged; equality with the starting files covers both.
        EXPECT_EQ(result.files, before);
    }
}

TEST(boingle_archive, closed_standard_streams_reach_no_file_of_its_own)
{
    // With 0 and 1 closed, the output directory and the new datafile would
    // take them, and the progress text would land in the datafile. A closed
    // standard output fails the run as a full one does.
    std::map<std::string, std::string> members;
    std::vector<fixture_member> packed;
    std::vector<std::string> args = {"-o", "game.dat"};
    // Names such as member__007 are 11 bytes long and fit the name field. Member i holds i bytes,
    // so the first is empty and a shift in any later offset shows up in the contents. The vector
    // packed keeps the packing order that datafile_bytes needs.
    for (int i = 0; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "member__%03d", i);
        members[name] = pattern_bytes(static_cast<std::size_t>(i), static_cast<std::uint32_t>(i));
        packed.push_back({name, members[name]});
        args.push_back(name);
    }
    for (const std::vector<int> &closed : {std::vector<int>{0}, {1}, {2}, {0, 1}, {0, 1, 2}}) {
        program_run run;
        run.program = ARCHIVE;
        run.args = args;
        run.files = members;
        run.files["game.dat"] = "good old datafile";
        run.closed_fds = closed;
        run.timeout_seconds = 20;
        program_result result = run_program(run);
        // These two shorthands fit the five sets above and no others: sets of two or more contain
        // 1, and the set of three is the one larger set with 2 in it. A new set such as {0, 2}
        // would need a real search for the descriptor.
        const bool no_output = closed.size() > 1 || closed[0] == 1;
        const bool no_error = closed.size() > 2 || closed[0] == 2;
        EXPECT_EQ(result.status, no_output ? 1 : 0) << closed.size();
        EXPECT_EQ(result.out.empty(), no_output) << closed.size();
        // The complaint can be read just for {1} and {0, 1}. With {0, 1, 2} the run fails as well,
        // but has nowhere to say so and the status alone tells.
        EXPECT_EQ(result.err, no_output && !no_error ? "writing standard output: Bad file descriptor\n" : "")
            << closed.size();
        EXPECT_EQ(result.files["game.dat"], no_output ? "good old datafile" : datafile_bytes(packed)) << closed.size();
        EXPECT_EQ(result.files.size(), members.size() + 1) << closed.size();
    }
}

TEST(boingle_archive, a_replaced_datafile_keeps_its_owner_and_permissions)
{
    // The new file is written beside the old and renamed over it; it takes
    // the old one's mode whatever the umask, and its owner where allowed.
    const bool root = geteuid() == 0;
    // Only root may replace a datafile without write permission.
    for (mode_t mode : {0600, 0640, 0755, root ? 0444 : 0644}) {
        temp_dir dir;
        write_file(dir.path + "/a", "xyz");
        write_file(dir.path + "/out.dat", "old datafile");
        ASSERT_EQ(chmod((dir.path + "/out.dat").c_str(), mode), 0);
        // Changing a file's owner takes root, so ownership is set and checked in that case alone;
        // the mode is checked for any user.
        if (root) {
            ASSERT_EQ(chown((dir.path + "/out.dat").c_str(), 4321, 4322), 0);
        }
        program_run run;
        run.program = ARCHIVE;
        run.dir = dir.path;
        run.args = {"-o", "out.dat", "a"};
        // Under this umask a newly created file could have no permissions for group or others:
        // 0640 would shrink to 0600 and 0755 to 0700. Finding the old mode intact shows that it
        // was set explicitly.
        run.umask_bits = 077;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(dir.path + "/out.dat"), xyz_datafile);
        struct stat status;
        ASSERT_EQ(stat((dir.path + "/out.dat").c_str(), &status), 0);
        // The wider mask takes in the set-id and sticky bits, so gaining one of those would fail
        // too.
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        if (root) {
            EXPECT_EQ(status.st_uid, 4321u);
            EXPECT_EQ(status.st_gid, 4322u);
        }
    }
}

TEST(boingle_archive, help_and_version_anywhere_answer_and_do_nothing_else)
{
    program_result result = archive({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("boingle-archive (boingle tools) ") + boingle_version + "\n");
    EXPECT_EQ(result.err, "");

    result = archive({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: boingle-archive ", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");

    const std::string usage = result.out;
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--help", "-o", "x.dat", "a"}, usage},
        {{"-o", "x.dat", "a", "--help"}, usage},
        {{"--version", "-o", "x.dat", "a"}, std::string("boingle-archive (boingle tools) ") + boingle_version + "\n"},
        {{"-v", "--vers", "-o", "x.dat", "a", "--help"},
         std::string("boingle-archive (boingle tools) ") + boingle_version + "\n"},
        {{"--help", "x"}, usage},
    };
    for (const auto &c : cases) {
        result = archive(c.args, {{"a", "xyz"}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"a", "xyz"}}));
    }
    // After "--", the word is a file name like any other.
    result = archive({"-o", "out.dat", "--", "--help"}, {{"--help", "xyz"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1 files to pack\nOpened out.dat\nadding --help  OK\n");
}

TEST(boingle_archive, command_lines)
{
    const std::string usage = archive({"--help"}).out;
    const std::map<std::string, std::string> files{
        {"a", "xyz"},        {"b", "bee"},        {"in/c", "see"},    {"in/a", "inner a"}, {"t\tab", "tab"},
        {"names", "a\nb\n"}, {"in/names", "c\n"}, {"c_names", "c\n"}, {"bad", "a\n\\q\n"}, {"esc", "t\\tab\na"}};
    const struct {
        std::vector<std::string> args;
        std::string stdin_bytes;
        int status;
        std::string out;
        std::string err;
        std::string datafile; // the file written, or ""
        std::vector<fixture_member> members;
    } cases[] = {
        // -oFILE: the datafile attached, every later argument a member.
        {{"-ogame.dat", "a", "b"},
         "",
         0,
         "2 files to pack\nOpened game.dat\nadding a  OK\nadding b  OK\n",
         "",
         "game.dat",
         {{"a", "xyz"}, {"b", "bee"}}},
        {{"ign", "-ogame.dat", "-o", "b"},
         "",
         1,
         "2 files to pack\n",
         "-o is not accessible: No such file or directory\n",
         "",
         {}},
        // -T FILE: its names first, then those after the datafile.
        {{"-T", "names", "-o", "game.dat"},
         "",
         0,
         "2 files to pack\nOpened game.dat\nadding a  OK\nadding b  OK\n",
         "",
         "game.dat",
         {{"a", "xyz"}, {"b", "bee"}}},
        {{"-T", "names", "-ogame.dat", "b"},
         "",
         0,
         "3 files to pack\nOpened game.dat\nadding a  OK\nadding b  OK\nadding b  OK\n",
         "",
         "game.dat",
         {{"a", "xyz"}, {"b", "bee"}, {"b", "bee"}}},
        {{"-T", "-", "-o", "game.dat"},
         "b\na",
         0,
         "2 files to pack\nOpened game.dat\nadding b  OK\nadding a  OK\n",
         "",
         "game.dat",
         {{"b", "bee"}, {"a", "xyz"}}},
        {{"-T", "esc", "-o", "game.dat"},
         "",
         0,
         "2 files to pack\nOpened game.dat\nadding t\\tab  OK\nadding a  OK\n",
         "",
         "game.dat",
         {{"t\tab", "tab"}, {"a", "xyz"}}},
        {{"-T", "-", "-o", "game.dat"}, "", 1, "You must specify some files to pack, duh\n", "", "", {}},
        // -C DIR: members beneath DIR, the datafile and FILE where they are named.
        {{"-C", "in", "-o", "game.dat", "c", "a"},
         "",
         0,
         "2 files to pack\nOpened game.dat\nadding c  OK\nadding a  OK\n",
         "",
         "game.dat",
         {{"c", "see"}, {"a", "inner a"}}},
        {{"-T", "c_names", "x", "-C", "in", "-o", "game.dat"},
         "",
         0,
         "1 files to pack\nOpened game.dat\nadding c  OK\n",
         "",
         "game.dat",
         {{"c", "see"}}},
        // Options that stand after the datafile are members; "--" ends the
        // options.
        {{"-o", "game.dat", "-T", "names"},
         "",
         1,
         "2 files to pack\n",
         "-T is not accessible: No such file or directory\n",
         "",
         {}},
        {{"-o", "game.dat", "--", "a"},
         "",
         0,
         "1 files to pack\nOpened game.dat\nadding a  OK\n",
         "",
         "game.dat",
         {{"a", "xyz"}}},
        // An unknown option, or one without its value before the datafile:
        // refused with the usage, before anything is read.
        {{"-C", "-o", "game.dat", "a"}, "", 1, "", "boingle-archive: -C: needs a value before -o\n" + usage, "", {}},
        {{"-v", "-o", "game.dat", "a"}, "", 1, "", "boingle-archive: -v: unknown option\n" + usage, "", {}},
        {{"ign", "--verbose", "-o", "game.dat", "a"},
         "",
         1,
         "",
         "boingle-archive: --verbose: unknown option\n" + usage,
         "",
         {}},
        // Failures, before anything is created.
        {{"-T", "missing", "-o", "game.dat", "a"},
         "",
         1,
         "",
         "boingle-archive: missing: cannot open the name list: No such file or directory\n",
         "",
         {}},
        {{"-T", "in", "-o", "game.dat"},
         "",
         1,
         "",
         "boingle-archive: in: cannot read the name list: Is a directory\n",
         "",
         {}},
        {{"-T", "bad", "-o", "game.dat"},
         "",
         1,
         "",
         "boingle-archive: bad: name list line 2 holds a bad escape or a NUL byte\n",
         "",
         {}},
        {{"-C", "nodir", "-o", "game.dat", "a"},
         "",
         1,
         "",
         "boingle-archive: nodir: cannot open the directory: No such file or directory\n",
         "",
         {}},
        {{"-C", "in", "-o", "game.dat", "b"},
         "",
         1,
         "1 files to pack\n",
         "b is not accessible: No such file or directory\n",
         "",
         {}},
    };
    for (const auto &c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        program_run run;
        run.program = ARCHIVE;
        run.args = c.args;
        run.files = files;
        run.stdin_bytes = c.stdin_bytes;
        run.timeout_seconds = 20;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(result.out, c.out) << shown;
        EXPECT_EQ(result.err, c.err) << shown;
        std::map<std::string, std::string> left = files;
        if (!c.datafile.empty())
            left[c.datafile] = datafile_bytes(c.members);
        EXPECT_EQ(result.files, left) << shown;
    }
}

TEST(boingle_archive, an_endless_name_list_fails_at_its_first_line_that_cannot_be_packed)
{
    const struct {
        const char *list;   // -T's value
        const char *source; // a shell command that feeds standard input
        std::string err;
    } cases[] = {
        {"/dev/zero", ":", "boingle-archive: /dev/zero: name list line 1 holds a bad escape or a NUL byte\n"},
        {"-", "yes ''", "boingle-archive: -: name list line 1 is empty, and no member has an empty name\n"},
        {"-", "printf 'a\\nb\\n'; yes x | tr -d '\\n'",
         "boingle-archive: -: name list line 3 holds a name longer than 12 chars\n"},
        {"-", "printf 'a\\n'; yes 1234567890123",
         "boingle-archive: -: name list line 2 holds a name longer than 12 chars\n"},
    };
    for (const auto &c : cases) {
        program_run run;
        run.program = "/bin/sh";
        // The list's writer ends on the broken pipe once the program has left.
        run.args = {"-c", std::string("{ ") + c.source + "; } 2>/dev/null | exec \"$0\" -T \"$1\" -o game.dat", ARCHIVE,
                    c.list};
        run.timeout_seconds = 60;
        program_result result = run_program(run);
        EXPECT_EQ(result.status, 1) << c.list << " " << c.source;
        EXPECT_EQ(result.out, "") << c.source;
        EXPECT_EQ(result.err, c.err) << c.source;
        EXPECT_TRUE(result.files.empty()) << c.source;
    }
}
