// The platform layer, run for real on temporary trees: the drive map as a
// value, directory reading, the hidden attribute, files, and the key reader
// on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <ctime>
#include <fstream>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "helpers.h"
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace {

DriveMap map_at(const std::string& text, const std::string& home, const std::string& cwd, const std::string& pwd = "")
{
    auto drives = drive_map_for(text, home, cwd, pwd);
    EXPECT_TRUE(std::holds_alternative<DriveMap>(drives));
    return std::holds_alternative<DriveMap>(drives) ? std::get<DriveMap>(drives) : DriveMap();
}

TEST(DriveMapValue, a_root_reached_through_a_link_keeps_the_shells_own_path)
{
    DriveFixture f;
    make_dirs(f.base.path, {"real/Games"});
    ASSERT_EQ(symlink((f.base.path + "/real").c_str(), (f.base.path + "/link").c_str()), 0);
    const std::string link = f.base.path + "/link";
    // The shell's PWD is the link's path; the physical one is the real path.
    DriveMap drives = map_at("C=" + link, f.home, f.base.path + "/real/Games", link + "/Games");
    EXPECT_EQ(drives.current(), 3);
    EXPECT_EQ(drives.directory(3), "\\Games");
    EXPECT_EQ(drives.host_path(3, drives.directory(3)), link + "/Games");
    // Without PWD the physical path still finds the drive, through its canonical root.
    drives = map_at("C=" + link, f.home, f.base.path + "/real/Games");
    EXPECT_EQ(drives.directory(3), "\\Games");
}

// kaz-shell run from a directory the shell reached, applying the lines given.
std::string applied_from(const DriveFixture& f, const std::map<std::string, std::string>& env, const std::string& lines,
                         const std::string& directory, bool remove_it)
{
    write_file(f.cmd, "@kaz %0 %*\r\n" + lines);
    const std::string script = remove_it ? "cd \"$1\" && rmdir \"$1\" && exec \"$2\" run \"$3\""
                                         : "cd \"$1\" && exec \"$2\" run \"$3\"";
    return run_process("/bin/sh", {"-c", script, "sh", directory, KAZ_SHELL_BINARY, f.cmd}, env).out;
}

TEST(StartingPoint, moves_start_where_the_shell_is_as_its_own_cd_would)
{
    DriveFixture f;
    make_dirs(f.c, {"Games/Gone", "Games/Id"});
    // From a directory that has been removed, ".." is its parent, not "/".
    EXPECT_EQ(applied_from(f, f.env, "cd ..\r\n", f.c + "/Games/Gone", true), f.c + "/Games\n");
    // A root reached through a link keeps the link's path in every jump.
    ASSERT_EQ(symlink(f.c.c_str(), (f.base.path + "/link").c_str()), 0);
    auto env = f.env;
    env["KAZ_DRIVES"] = "C=" + f.base.path + "/link";
    EXPECT_EQ(applied_from(f, env, "cd ..\r\n", f.base.path + "/link/Games/Id", false), f.base.path + "/link/Games\n");
    EXPECT_EQ(applied_from(f, env, "@CD \\Games\r\n", f.base.path + "/link/Games/Id", false), f.base.path + "/link/Games\n");
}

std::vector<std::string> subdirectories(const DriveMap& drives, std::string_view path)
{
    DirectoryReader reader(drives, drives.current());
    Subdirectories found;
    reader.list(path, found);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < found.size(); ++i) names.emplace_back(found.name(i));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Directories, only_real_visible_directories_are_listed)
{
    DriveFixture f;
    make_dirs(f.c, {"A/B", ".config", "Listed", "Shown"});
    write_file(f.c + "/file", "x");
    write_file(f.c + "/.hidden", "Listed\r\nnot-here\n");
    ASSERT_EQ(symlink("A", (f.c + "/link").c_str()), 0);
    DriveMap drives = map_at("C=" + f.c, f.home, f.c);
    EXPECT_EQ(subdirectories(drives, ""), (std::vector<std::string>{"A", "Shown"}));
    EXPECT_EQ(subdirectories(drives, "\\A"), std::vector<std::string>{"B"});
    DirectoryReader reader(drives, 3);
    Subdirectories names;
    EXPECT_EQ(reader.list("\\missing", names), DirectoryReader::Result::unreadable);
}

TEST(Directories, other_file_systems_are_not_walked_into)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line, proc_line;
    while (std::getline(mounts, line))
        if (line.find(" /proc ") != std::string::npos) proc_line = line;
    if (proc_line.empty()) GTEST_SKIP() << "no /proc mount here";
    DriveMap drives = map_at("C=/", "/", "/");
    std::vector<std::string> names = subdirectories(drives, "");
    EXPECT_EQ(std::count(names.begin(), names.end(), "proc"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "etc"), 1);
}

TEST(Attributes, hidden_round_trip_keeps_the_other_lines_of_dot_hidden)
{
    DriveFixture f;
    const std::string list = f.c + "/dir.lst";
    write_file(list, "");
    write_file(f.c + "/.hidden", "keep one\nkeep two\n");
    EXPECT_EQ(get_file_attributes(list), 0);
    ASSERT_EQ(set_file_attributes(list, file_hidden), AttributeChange::done);
    EXPECT_EQ(get_file_attributes(list), static_cast<int>(file_hidden));
    EXPECT_EQ(read_file(f.c + "/.hidden"), "keep one\nkeep two\ndir.lst\n");
    ASSERT_EQ(set_file_attributes(list, file_hidden), AttributeChange::done);
    ASSERT_EQ(set_file_attributes(list, file_normal), AttributeChange::done);
    EXPECT_EQ(read_file(f.c + "/.hidden"), "keep one\nkeep two\n");
    EXPECT_EQ(set_file_attributes(f.c + "/missing", file_hidden), AttributeChange::no_such_file);
    EXPECT_EQ(get_file_attributes(f.c + "/missing"), -1);
    // No .hidden of ours is left behind once nothing in it is hidden.
    std::remove((f.c + "/.hidden").c_str());
    ASSERT_EQ(set_file_attributes(list, file_hidden), AttributeChange::done);
    ASSERT_EQ(set_file_attributes(list, file_normal), AttributeChange::done);
    EXPECT_FALSE(exists(f.c + "/.hidden"));
}

TEST(Files, only_regular_files_open_and_a_temporary_replaces_its_file_only_when_published)
{
    DriveFixture f;
    const std::string fifo = f.base.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, f.c, std::string("/dev/zero"), f.base.path + "/none"}) {
        EXPECT_FALSE(File::open(path, File::Access::read)) << path;
        EXPECT_FALSE(File::open(path, File::Access::read_write)) << path;
    }
    const std::string list = f.c + "/dir.lst";
    write_file(list, "old\r\n");
    {
        std::optional<TempFile> discarded = TempFile::create_beside(list);
        ASSERT_TRUE(discarded);
        ASSERT_TRUE(discarded->write("half"));
    }  // dropped without publishing: removed
    EXPECT_EQ(read_file(list), "old\r\n");
    std::optional<TempFile> fresh = TempFile::create_beside(list);
    ASSERT_TRUE(fresh);
    // However old it looks, a file still being written is no other run's to
    // remove as abandoned.
    const struct timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& name : list_names(f.c)) {
        if (name == "dir.lst") continue;
        ASSERT_EQ(utimensat(AT_FDCWD, (f.c + "/" + name).c_str(), hour_ago, 0), 0);
    }
    EXPECT_TRUE(TempFile::create_beside(list));
    ASSERT_TRUE(fresh->write("new\r\n"));
    EXPECT_TRUE(fresh->publish(list));
    EXPECT_EQ(read_file(list), "new\r\n");
    EXPECT_EQ(list_names(f.c), std::vector<std::string>{"dir.lst"});
}

// Each set of closed standard streams, in a child: the closed ones come back
// on the null device, the others stay as they were.
TEST(Files, closed_standard_streams_are_opened_on_the_null_device)
{
    struct stat null_device;
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    for (unsigned closed = 0; closed < 8; ++closed) {
        const pid_t child = fork();
        if (child == 0) {
            const int kept = open("/dev/zero", O_RDONLY);  // the open ones: the zero device
            for (int fd = 0; fd <= 2; ++fd) dup2(kept, fd);
            close(kept);
            for (int fd = 0; fd <= 2; ++fd)
                if (closed & (1u << fd)) close(fd);
            open_missing_standard_streams();
            for (int fd = 0; fd <= 2; ++fd) {
                struct stat info;
                if (fstat(fd, &info) != 0) _exit(10 + fd);
                const bool on_null = info.st_rdev == null_device.st_rdev;
                if (on_null != ((closed & (1u << fd)) != 0)) _exit(20 + fd);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "closed " << closed << ": " << WEXITSTATUS(status);
    }
}

TEST(Drives, only_a_directory_can_be_entered)
{
    DriveFixture f;
    make_dirs(f.c, {"dir"});
    write_file(f.c + "/program", "#!/bin/sh\n");
    ASSERT_EQ(chmod((f.c + "/program").c_str(), 0755), 0);
    ASSERT_EQ(symlink((f.c + "/dir").c_str(), (f.c + "/to_dir").c_str()), 0);
    ASSERT_EQ(symlink((f.c + "/none").c_str(), (f.c + "/dangling").c_str()), 0);
    const struct {
        std::string path;
        bool enters;
    } cases[] = {
        {f.c + "/dir", true},      {f.c + "/to_dir", true},   {f.c + "/program", false},
        {f.c + "/dangling", false}, {f.c + "/none", false},   {"", false},
        {"/dev/null", false},
    };
    for (const auto& c : cases) EXPECT_EQ(directory_can_be_entered(c.path), c.enters) << c.path;
}

// The key reader, through the question the tool asks after a failed search.
struct Keys : testing::Test {
    DriveFixture f;
    Keys()
    {
        make_dirs(f.c, {"GAMES"});
        run_kaz(f, {"-m"});
    }
};

bool terminal_is_canonical_with_echo(int fd)
{
    struct termios mode;
    return tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && mode.c_cc[VSUSP] != _POSIX_VDISABLE;
}

TEST_F(Keys, the_answer_is_not_echoed_and_a_key_typed_before_the_question_is_discarded)
{
    // n is typed before the tool starts: it must not answer the question.
    PtyProcess kaz({f.cmd, "zzz"}, f.env, f.c, KAZ_BINARY, "n");
    ASSERT_TRUE(kaz.wait_for("KAZ: recompile and retry [Y/n]: "));
    kaz.send("y");
    ASSERT_TRUE(kaz.wait_for("KAZ: match not found"));
    EXPECT_EQ(kaz.finish(), 0);
    EXPECT_NE(kaz.seen.find("[Y/n]: Y\r\nKAZ: compiling directory list\r\n"), std::string::npos) << kaz.seen;
    EXPECT_EQ(kaz.seen.find("]: y"), std::string::npos);
    EXPECT_TRUE(terminal_is_canonical_with_echo(kaz.slave));
}

TEST_F(Keys, ctrl_c_at_the_question_ends_the_run_as_a_signal_and_restores_the_terminal)
{
    PtyProcess kaz({f.cmd, "zzz"}, f.env, f.c);
    ASSERT_TRUE(kaz.wait_for("[Y/n]: "));
    kaz.send("\x03");
    EXPECT_EQ(kaz.finish(), -SIGINT);
    EXPECT_TRUE(terminal_is_canonical_with_echo(kaz.slave));
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Keys, ctrl_z_at_the_question_neither_stops_nor_answers_it)
{
    // Under a shell with job control, where the suspend key would stop the program.
    auto env = f.env;
    env["PS1"] = "$ ";
    env["TERM"] = "dumb";
    PtyProcess bash({"--norc", "--noprofile", "-i"}, env, f.c, "/bin/bash");
    bash.send(std::string("'") + KAZ_BINARY + "' '" + f.cmd + "' zzz; echo \"END:$?\"\n");
    ASSERT_TRUE(bash.wait_for("[Y/n]: ")) << bash.seen;
    bash.send("\x1a");
    EXPECT_FALSE(bash.wait_for("Stopped", 300)) << bash.seen;
    bash.send("y");
    EXPECT_TRUE(bash.wait_for("KAZ: match not found")) << bash.seen;
    EXPECT_TRUE(bash.wait_for("END:0")) << bash.seen;
    EXPECT_NE(bash.seen.find("[Y/n]: Y\r\n"), std::string::npos) << bash.seen;
    bash.send("exit\n");
    bash.finish();
}

TEST_F(Keys, the_rest_of_an_arrow_key_is_not_left_for_the_shell)
{
    PtyProcess kaz({f.cmd, "zzz"}, f.env, f.c);
    ASSERT_TRUE(kaz.wait_for("[Y/n]: "));
    kaz.send("\x1b[A");
    ASSERT_TRUE(kaz.wait_for("KAZ: match not found"));
    EXPECT_EQ(kaz.finish(), 0);
    EXPECT_EQ(kaz.unread_input(), 0);
}

TEST_F(Keys, without_a_terminal_the_answer_is_no)
{
    ProcessResult r = run_kaz(f, {"zzz"});
    EXPECT_EQ(r.out, "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
