// The command file as the tool leaves it on disk, and the lines it appends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers.h"
#include "platform/limits.h"

namespace {

TEST(CommandFile, reset_keeps_the_first_line_with_its_break_and_drops_the_rest)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start %0\r\n@CD \\OLD\r\ncd ..\r\n");
    InProcessResult r = run_in_process(f, {".."});
    EXPECT_EQ(f.cmd_bytes(), "kaz-start %0\r\ncd ..\r\ncd ..\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CommandFile, the_first_line_is_kept_byte_for_byte)
{
    struct Case {
        const char* name;
        std::string bytes, kept;
    } cases[] = {
        {"no break: one is added", "kaz-start", "kaz-start\r\n"},
        {"Ctrl-Z inside", "@kaz \x1A%0 %*\r\nold\r\n", "@kaz \x1A%0 %*\r\n"},
        {"lone CR inside", "@kaz\r%0\r\nold\r\n", "@kaz\r%0\r\n"},
        {"LF only", "@kaz %0\nold\n", "@kaz %0\n"},
        // The longest kept: kaz_path_size bytes as it stands, its break included.
        {"longest", std::string(kaz_path_size - 2, 'x') + "\r\nold\r\n", std::string(kaz_path_size - 2, 'x') + "\r\n"},
        {"longest, no break", std::string(kaz_path_size - 2, 'x'), std::string(kaz_path_size - 2, 'x') + "\r\n"},
    };
    for (const Case& c : cases) {
        DriveFixture f;
        write_file(f.cmd, c.bytes);
        run_in_process(f, {"."});
        EXPECT_EQ(f.cmd_bytes(), c.kept + "cd ..\r\n") << c.name;
    }
}

TEST(CommandFile, relative_path_is_made_absolute_before_the_search_moves_on)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    RunOptions in_base;
    in_base.cwd = f.base.path;
    ProcessResult r = run_kaz({"cmd.cmd", "games", "."}, f.env, in_base);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\ncd ..\r\n");
}

TEST(CommandFile, a_name_that_looks_like_a_drive_path_is_a_host_path)
{
    DriveFixture f;
    // "c:x" is a file of that name in the working directory, never x on drive C.
    write_file(f.c + "/x", "the user's own file\r\nsecond line\r\n");
    write_file(f.base.path + "/c:x", "kaz-start\r\nold\r\n");
    RunOptions in_base;
    in_base.cwd = f.base.path;
    ProcessResult r = run_kaz({"c:x", ".."}, f.env, in_base);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(f.c + "/x"), "the user's own file\r\nsecond line\r\n");
    EXPECT_EQ(read_file(f.base.path + "/c:x"), "kaz-start\r\ncd ..\r\ncd ..\r\n");
}

TEST(CommandFile, files_that_cannot_be_used_are_refused_and_left_as_they_were)
{
    struct Case {
        const char* name;
        std::string bytes;
        int mode;
        const char* message;
        bool needs_another_user;
    } cases[] = {
        {"read-only", "kaz-start\r\nold\r\n", 0444, "KAZ: couldn't write .CMD file '", true},
        {"unreadable", "kaz-start\r\nold\r\n", 0222, "KAZ: couldn't open .CMD file '", true},
        {"first line too long", std::string(5000, 'x') + "\r\nold\r\n", 0666, "KAZ: first line of .CMD file '", false},
        {"first line a byte too long", std::string(kaz_path_size - 1, 'x') + "\r\nold\r\n", 0666,
         "KAZ: first line of .CMD file '", false},
        {"first line a byte too long, no break", std::string(kaz_path_size - 1, 'x'), 0666,
         "KAZ: first line of .CMD file '", false},
        {"empty", "", 0666, "KAZ: .CMD file '", false},
    };
    for (const Case& c : cases) {
        if (c.needs_another_user && !running_as_root()) continue;
        DriveFixture f;
        write_file(f.cmd, c.bytes);
        chmod(f.cmd.c_str(), static_cast<mode_t>(c.mode));
        RunOptions options;
        options.as_nobody = c.needs_another_user;
        ProcessResult r = run_kaz(f, {".."}, options);
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.name << ": " << r.out;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(f.cmd_bytes(), c.bytes) << c.name;
    }
}

TEST(CommandFile, what_is_not_a_regular_file_is_refused_at_once)
{
    DriveFixture f;
    const std::string fifo = f.base.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string& path : {fifo, f.c, std::string("/dev/null")}) {
        ProcessResult r = run_kaz({path, ".."}, f.env, {f.c});
        EXPECT_EQ(r.out, "KAZ: couldn't open .CMD file '" + path + "'\n");
        EXPECT_EQ(r.status, 0);
    }
    struct stat info;
    EXPECT_TRUE(stat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

TEST(CommandFile, missing_or_too_long_paths_are_reported)
{
    DriveFixture f;
    ProcessResult r = run_kaz({f.base.path + "/none.cmd", ".."}, f.env);
    EXPECT_EQ(r.out, "KAZ: couldn't open .CMD file '" + f.base.path + "/none.cmd'\n");
    EXPECT_EQ(r.status, 0);
    r = run_kaz({"/" + std::string(5000, 'a'), ".."}, f.env);
    EXPECT_EQ(r.out, "KAZ: .CMD file path is too long\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CommandFile, a_line_that_does_not_fit_on_the_disk_is_not_left_half_written)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    run_kaz(f, {"-m"});
    write_file(f.cmd, "kaz-start\r\ncd ..\r\n");
    // Room for the kept line and a few bytes: "@CD \GAMES" cannot be written whole.
    RunOptions full;
    full.file_size_limit = static_cast<long>(std::string("kaz-start\r\n").size()) + 4;
    ProcessResult r = run_kaz(f, {"games"}, full);
    EXPECT_EQ(r.out.rfind("KAZ: couldn't write .CMD file '", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\n");
}

TEST(CommandFile, a_quoted_directory_line_reaches_the_file_as_it_is)
{
    DriveFixture f;
    make_dirs(f.c, {"R&D"});
    run_in_process(f, {"r&d"});
    EXPECT_EQ(f.appended(), "@CD \"\\R&D\"\r\n");
}

TEST(CommandFile, a_run_waits_while_another_holds_the_file_to_rewrite_it)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start\r\nold\r\n");
    if (!exists("/proc/locks")) GTEST_SKIP() << "needs /proc/locks to see a run wait";
    const int held = open(f.cmd.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const int pid = spawn_kaz({f.cmd, ".."}, f.env, f.c);
    // The kernel lists a run that waits for the lock with "->".
    const std::string waiting = "-> FLOCK  ADVISORY  WRITE " + std::to_string(pid) + " ";
    bool seen_waiting = false;
    for (int i = 0; i < 500 && !seen_waiting; ++i) {
        seen_waiting = read_file("/proc/locks").find(waiting) != std::string::npos;
        if (!seen_waiting) usleep(10000);
    }
    EXPECT_TRUE(seen_waiting) << read_file("/proc/locks");
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\nold\r\n");
    close(held);
    EXPECT_EQ(wait_for_exit(pid), 0);
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\ncd ..\r\ncd ..\r\n");
}

}  // namespace
