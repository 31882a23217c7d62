// SPDX-License-Identifier: MIT
// Saving a project text end to end: the old file stays until the new one is
// complete, keeps its permissions and owner, is replaced where a link leads;
// arguments that one a line cannot hold are refused; a name that ends in
// ".melt" is saved as a ".inigo" name is.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "renderer_test_support.h"
#include "small_tmpfs.h"

namespace fs = std::filesystem;

namespace {

using file_map = std::map<std::string, std::string>;

mode_t mode_of(const std::string &path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return static_cast<mode_t>(-1);
    return status.st_mode & 07777;
}

// Writes `path` until the file system has no room left.
void fill_up(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
}

} // namespace

TEST(renderer_save, a_full_file_system_keeps_the_old_project)
{
    temp_dir dir;
    small_tmpfs full(dir.path + "/full");
    if (!full.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    write_file(full.path + "/p.inigo", "colour:blue\nout=4\n");
    ASSERT_EQ(chmod((full.path + "/p.inigo").c_str(), 0640), 0);
    fill_up(full.path + "/filler");
    const file_map before = entries_below(full.path);

    for (const char *name : {"full/p.inigo", "full/new.melt"}) {
        program_result result = run_renderer({{"colour:red", "out=9", "-serialise", name}, {}, {}, {}, dir.path});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err, std::string("Cannot write project file ") + name + ": No space left on device\n");
        // No new file, and no temporary one, is left.
        EXPECT_EQ(entries_below(full.path), before) << name;
        EXPECT_EQ(mode_of(full.path + "/p.inigo"), 0640u);
    }
}

TEST(renderer_save, a_saved_project_keeps_the_old_files_mode_and_owner)
{
    // A new file gets what opening it for writing would give it.
    const bool root = geteuid() == 0;
    const struct {
        bool exists;
        mode_t old_mode;
        mode_t umask_bits;
        mode_t expected;
    } cases[] = {
        {false, 0, 022, 0644},   {false, 0, 077, 0600}, {false, 0, 002, 0664},   {true, 0640, 077, 0640},
        {true, 0604, 022, 0604}, {true, 0755, 0, 0755}, {true, 04750, 0, 04750},
    };
    for (const auto &c : cases) {
        temp_dir dir;
        const std::string path = dir.path + "/p.inigo";
        if (c.exists) {
            write_file(path, "colour:blue\nout=99\nan old project that is longer\n");
            ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0);
            if (root) {
                ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
                ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0); // chown drops set-user-ID
            }
        }
        renderer_run run;
        run.args = {"colour:red", "out=9", "-serialise", "p.inigo"};
        run.dir = dir.path;
        run.umask_bits = c.umask_bits;
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(entries_below(dir.path), (file_map{{"p.inigo", "colour:red\nout=9\n"}}));
        EXPECT_EQ(mode_of(path), c.expected) << std::oct << c.old_mode << " " << c.umask_bits;
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        if (root && c.exists) {
            EXPECT_EQ(status.st_uid, 4321u);
            EXPECT_EQ(status.st_gid, 4322u);
        } else {
            EXPECT_EQ(status.st_uid, geteuid());
        }
    }
}

TEST(renderer_save, a_project_saved_through_a_link_replaces_the_links_target)
{
    temp_dir dir;
    fs::create_directories(dir.path + "/projects");
    write_file(dir.path + "/projects/real.inigo", "colour:blue\n");
    ASSERT_EQ(chmod((dir.path + "/projects/real.inigo").c_str(), 0600), 0);
    renderer_run run;
    run.args = {"colour:red", "out=9", "-serialise", "p.inigo"};
    run.links = {{"p.inigo", "projects/real.inigo"}};
    run.dir = dir.path;
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Project saved as p.inigo.\n");
    EXPECT_EQ(entries_below(dir.path), (file_map{{"p.inigo", "-> projects/real.inigo"},
                                                 {"projects", "(other)"},
                                                 {"projects/real.inigo", "colour:red\nout=9\n"}}));
    EXPECT_EQ(mode_of(dir.path + "/projects/real.inigo"), 0600u);
}

TEST(renderer_save, a_project_the_user_may_not_write_is_refused_and_kept)
{
    // Root writes everywhere: the runs are made as an unprivileged user.
    temp_dir copies;
    renderer_run as_user;
    if (!run_renderer_unprivileged(as_user, copies))
        GTEST_SKIP() << "running as root without setpriv";
    // A directory that may not be written fails even where the old file
    // could be written in place; a file that may not be written fails as a
    // write in place would, though the directory would allow a rename.
    const struct {
        const char *label;
        mode_t dir_mode;
        bool exists;
        mode_t file_mode;
    } cases[] = {
        {"closed_directory_writable_file", 0555, true, 0666},
        {"closed_directory_new_file", 0555, false, 0},
        {"open_directory_read_only_file", 0777, true, 0444},
    };
    for (const auto &c : cases) {
        temp_dir top;
        ASSERT_EQ(chmod(top.path.c_str(), 0755), 0);
        const std::string dir = top.path + "/work";
        fs::create_directories(dir);
        if (c.exists) {
            write_file(dir + "/p.inigo", "colour:blue\n");
            ASSERT_EQ(chmod((dir + "/p.inigo").c_str(), c.file_mode), 0);
        }
        ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
        const file_map before = entries_below(dir);
        renderer_run run = as_user;
        run.args = {"colour:red", "out=9", "-serialise", "p.inigo"};
        run.dir = dir;
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 1) << c.label;
        EXPECT_EQ(result.err, "Cannot open project file p.inigo: Permission denied\n") << c.label;
        EXPECT_EQ(entries_below(dir), before) << c.label;
    }
}

TEST(renderer_save, the_name_saved_in_is_shown_escaped)
{
    const std::string name = "p\x1b[2J.inigo";
    program_result result = run_renderer({{"colour:red", "-serialise", name}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Project saved as p\\033[2J.inigo.\n");
    EXPECT_EQ(result.files[name], "colour:red\n");
}

TEST(renderer_save, an_argument_with_a_line_feed_is_not_saved)
{
    // One a line, the argument would load back as two.
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"colour:red", "title=first\nsecond", "-serialise", "p.inigo"},
         "Cannot save argument \"title=first\\nsecond\" in a project text: it holds a line feed\n"},
        {{"colour:red", "-filter", "greyscale", "x=\n", "-serialise", "p.melt", "-serialise", "p.inigo"},
         "Cannot save argument \"x=\\n\" in a project text: it holds a line feed\n"},
        {{"colour:red", "a=\\\n", "b=\n", "-serialise", "p.inigo"},
         "Cannot save argument \"a=\\\\\\n\" in a project text: it holds a line feed\n"},
    };
    for (const auto &c : cases) {
        temp_dir dir;
        renderer_run run;
        run.args = c.args;
        run.files = {{"p.inigo", "colour:blue\n"}};
        run.dir = dir.path;
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(entries_below(dir.path), (file_map{{"p.inigo", "colour:blue\n"}}));
    }

    // What the project text leaves out may hold one, and so may a project
    // that is rendered rather than saved.
    program_result saved = run_renderer(
        {{"colour:red", "-consumer", "xml:a\nb.xml", "title=x\ny", "-serialise", "p.inigo"}, {}, {}, {}, ""});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.files, (file_map{{"p.inigo", "colour:red\n"}}));
    program_result rendered =
        run_renderer({{"colour:red", "out=4", "title=first\nsecond", "-consumer", "xml:out.xml"}});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_NE(rendered.files["out.xml"].find("title=\"first&#10;second\""), std::string::npos)
        << rendered.files["out.xml"];
}

TEST(renderer_save, a_melt_name_is_saved_with_the_consumers_an_inigo_name_without)
{
    const std::vector<std::string> project = {"colour:red", "out=24", "-filter", "greyscale"};
    for (const char *name : {"project.melt", "project.inigo", "dir.melt/p.melt", ".melt"}) {
        std::vector<std::string> args = project;
        args.insert(args.end(), {"-consumer", "xml:out.xml", "title=saved", "-serialise", name});
        renderer_run run;
        run.args = args;
        if (std::strchr(name, '/') != nullptr)
            run.files = {{"dir.melt/keep", ""}};
        program_result result = run_renderer(run);
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.err, std::string("Project saved as ") + name + ".\n");
        // Nothing is rendered.
        file_map expected = run.files;
        expected[name] = "colour:red\nout=24\n-filter\ngreyscale\n";
        if (std::strstr(name, ".inigo") == nullptr)
            expected[name] += "-consumer\nxml:out.xml\ntitle=saved\n";
        EXPECT_EQ(result.files, expected) << name;
    }
}

TEST(renderer_save, serialise_without_a_name_writes_the_text_melt_writes_to_standard_output)
{
    const std::vector<std::vector<std::string>> cases = {
        {"colour:red", "out=9", "-filter", "greyscale", "-consumer", "xml:out.xml", "title=x", "-serialise"},
        {"colour:red", "out=9", "-serialise", "-filter", "greyscale", "-consumer", "xml:out.xml"},
        {"-serialise", "-consumer", "xml:out.xml", "colour:red", "out=9"},
    };
    for (const auto &args : cases) {
        temp_dir dir;
        program_result melt = run_melt(args, dir.path, {});
        ASSERT_EQ(melt.status, 0) << args.back() << melt.err;
        program_result ours = run_renderer({args});
        EXPECT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.err, "");
        EXPECT_EQ(ours.out, melt.out);
        EXPECT_NE(ours.out.find("-consumer\nxml:out.xml\n"), std::string::npos) << ours.out;
        // Nothing is rendered.
        EXPECT_EQ(ours.files, file_map{});
    }
}

TEST(renderer_save, a_full_standard_output_fails_the_run)
{
    renderer_run run;
    run.args = {"colour:red", "out=9", "-serialise"};
    run.launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    program_result result = run_renderer(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write the project text to standard output: No space left on device\n");
}
