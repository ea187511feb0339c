// The directory list as "-m" leaves it on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "helpers.h"

namespace {

bool hidden_by_dot_hidden(const std::string& root)
{
    return read_file(root + "/.hidden").find("dir.lst\n") != std::string::npos;
}

std::vector<std::string> stray_temporaries(const std::string& root)
{
    std::vector<std::string> names = list_names(root);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".dir.lst.", 0) != 0; }),
                names.end());
    return names;
}

TEST(DirList, compiled_list_is_every_visible_directory_depth_first_in_cr_lf_lines)
{
    DriveFixture f;
    make_dirs(f.c, {"A/B/C", "Work", ".config/x", "Secret/inside", "Shown"});
    write_file(f.c + "/.hidden", "Secret\n");
    write_file(f.c + "/file", "");
    write_file(f.c + "/A/file.txt", "");
    ASSERT_EQ(symlink("A", (f.c + "/Link").c_str()), 0);
    RunResult r = run_kaz(f, {"-m"});
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(r.status, 0);
    std::string list = read_file(f.c + "/dir.lst");
    // Same content and order as find, which also follows the file system's own order.
    std::string found = find_as_list(f.c);
    for (std::size_t at; (at = found.find("\\Secret")) != std::string::npos;) found.erase(at, found.find('\n', at) + 1 - at);
    EXPECT_EQ(list, found);
    for (const char* line : {"\\A\r\n", "\\A\\B\r\n", "\\A\\B\\C\r\n", "\\Work\r\n", "\\Shown\r\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line;
    for (const char* absent : {"config", "Secret", "Link", "file"}) EXPECT_EQ(list.find(absent), std::string::npos);
    EXPECT_LT(list.find("\\A\r\n"), list.find("\\A\\B\r\n"));
    EXPECT_TRUE(hidden_by_dot_hidden(f.c));
    EXPECT_EQ(read_file(f.c + "/.hidden"), "Secret\ndir.lst\n");
}

TEST(DirList, a_generated_tree_lists_exactly_what_find_lists)
{
    DriveFixture f;
    make_wide_tree(f.c, 500);
    run_kaz(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
}

TEST(DirList, empty_drive_gives_an_empty_list)
{
    DriveFixture f;
    run_kaz(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "");
    EXPECT_TRUE(exists(f.c + "/dir.lst"));
}

TEST(DirList, names_the_list_cannot_carry_are_left_out_with_their_subtrees_and_counted)
{
    DriveFixture f;
    make_dirs(f.c, {"Good", "line\nbreak/sub", "carriage\rreturn", "ctrl\x1Az", "back\\slash/sub"});
    RunResult r = run_kaz(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Good\r\n");
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 4 directories left out\n");
}

TEST(DirList, directories_whose_path_does_not_fit_are_left_out_never_cut)
{
    DriveFixture f;
    std::string name(200, 'n');
    int fd = open(f.c.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 22; ++level) {
        mkdirat(fd, name.c_str(), 0755);
        int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = inner;
    }
    close(fd);
    RunResult r = run_kaz(f, {"-m"});
    std::string list = read_file(f.c + "/dir.lst");
    // 20 levels of 201 characters fit; the 21st would pass 4091 and is left out with the 22nd.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 20);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 1 directory left out\n");
}

TEST(DirList, recompiling_replaces_a_hidden_list_and_leaves_it_hidden)
{
    DriveFixture f;
    make_dirs(f.c, {"Old"});
    run_kaz(f, {"-m"});
    make_dirs(f.c, {"New"});
    std::remove((f.c + "/Old").c_str());
    run_kaz(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\New\r\n");
    EXPECT_EQ(read_file(f.c + "/.hidden"), "dir.lst\n");
    EXPECT_TRUE(stray_temporaries(f.c).empty());
}

TEST(DirList, named_drive_is_compiled_and_the_current_drive_stays)
{
    DriveFixture f;
    make_dirs(f.c, {"OnC"});
    make_dirs(f.d, {"GAMES"});
    RunOptions on_d;
    on_d.cwd = f.d;
    // After "-mc" the search without a prefix still reads D's list.
    RunResult r = run_kaz(f, {"-mc", "-y", "games"}, on_d);
    EXPECT_EQ(r.out, "KAZ: compiling directory list for C:\nKAZ: compiling directory list\n");
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\OnC\r\n");
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\n");
    for (const char* form : {"-md", "-md:", "-mD"}) {
        RunResult named = run_kaz(f, {form});
        EXPECT_EQ(named.out, "KAZ: compiling directory list for D:\n") << form;
    }
}

TEST(DirList, invalid_drive_specifications_are_refused_before_anything_is_written)
{
    DriveFixture f;
    for (auto [form, message] : {std::pair{"-m1", "(1:)"}, {"-m#", "(#:)"}, {"-mq", "(Q:)"}}) {
        RunResult r = run_kaz(f, {form, ".."});
        EXPECT_EQ(r.out, std::string("KAZ: invalid drive specification ") + message + "\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(f.appended(), "");
    }
    // A drive whose root has gone is unusable too.
    auto env = f.env;
    env["KAZ_DRIVES"] = "C=" + f.c + ":E=" + f.base.path + "/gone";
    EXPECT_EQ(run_kaz({f.cmd, "-me"}, env, {f.c}).out, "KAZ: invalid drive specification (E:)\n");
}

TEST(DirList, an_interrupted_compile_leaves_the_old_list_and_no_temporary_file)
{
    DriveFixture f;
    make_wide_tree(f.c, 40000);
    write_file(f.c + "/dir.lst", "\\OLD\r\n");
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        int pid = spawn_kaz({f.cmd, "-m"}, f.env, f.c);
        for (int waited = 0; stray_temporaries(f.c).empty(); waited += 200) {
            ASSERT_LT(waited, 10000000) << "the compile never started its temporary list";
            usleep(200);
        }
        kill(pid, signal_number);
        EXPECT_EQ(wait_for_exit(pid), -signal_number);
        EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\OLD\r\n");
        EXPECT_TRUE(stray_temporaries(f.c).empty());
    }
}

TEST(DirList, two_compiles_at_once_leave_one_complete_list)
{
    DriveFixture f;
    make_wide_tree(f.c, 20000);
    int first = spawn_kaz({f.cmd, "-m"}, f.env, f.c);
    int second = spawn_kaz({f.cmd, "-m"}, f.env, f.c);
    EXPECT_EQ(wait_for_exit(first), 0);
    EXPECT_EQ(wait_for_exit(second), 0);
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
    EXPECT_TRUE(stray_temporaries(f.c).empty());
}

TEST(DirList, unwritable_root_is_reported_and_the_old_list_is_untouched)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    write_file(f.c + "/dir.lst", "\\GAMES\r\n");
    RunOptions nobody;
    nobody.as_nobody = true;
    RunResult r = run_kaz(f, {"-m", "zzz"}, nobody);
    // The failed compile still counts: the search after it ends without asking.
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: couldn't write directory list '" + f.c +
                         "/dir.lst'\nKAZ: match not found\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\GAMES\r\n");
}

TEST(DirList, unreadable_directories_are_listed_but_not_walked)
{
    DriveFixture f;
    make_dirs(f.c, {"Locked/inside", "Open/inside"});
    chmod((f.c + "/Locked").c_str(), 0);
    chmod(f.c.c_str(), 0777);
    RunOptions nobody;
    nobody.as_nobody = true;
    run_kaz(f, {"-m"}, nobody);
    std::string list = read_file(f.c + "/dir.lst");
    EXPECT_NE(list.find("\\Locked\r\n"), std::string::npos);
    EXPECT_EQ(list.find("\\Locked\\inside"), std::string::npos);
    EXPECT_NE(list.find("\\Open\\inside\r\n"), std::string::npos);
}

}  // namespace
