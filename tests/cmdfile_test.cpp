// The command file as the tool leaves it on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "helpers.h"

namespace {

TEST(CommandFile, reset_keeps_the_first_line_with_its_break_and_drops_the_rest)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start %0\r\n@CD \\OLD\r\ncd ..\r\n");
    RunResult r = run_kaz(f, {".."});
    EXPECT_EQ(f.cmd_bytes(), "kaz-start %0\r\ncd ..\r\ncd ..\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CommandFile, a_first_line_without_break_gets_one_so_appended_lines_stay_apart)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start");
    run_kaz(f, {"."});
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\ncd ..\r\n");
}

TEST(CommandFile, relative_path_is_made_absolute_before_the_search_moves_the_process)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    RunOptions in_base;
    in_base.cwd = f.base.path;
    // The search enters C:\GAMES; the append after it must still reach ./cmd.cmd.
    RunResult r = run_kaz({"cmd.cmd", "games", "."}, f.env, in_base);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\ncd ..\r\n");
}

TEST(CommandFile, files_that_cannot_be_used_are_refused_and_left_as_they_were)
{
    struct Case {
        const char* name;
        std::string bytes;
        int mode;
        const char* message;
    } cases[] = {
        {"read-only", "kaz-start\r\nold\r\n", 0444, "KAZ: couldn't write .CMD file '"},
        {"unreadable", "kaz-start\r\nold\r\n", 0222, "KAZ: couldn't open .CMD file '"},
        {"first line too long", std::string(5000, 'x') + "\r\nold\r\n", 0666, "KAZ: first line of .CMD file '"},
        {"empty", "", 0666, "KAZ: .CMD file '"},
    };
    for (const Case& c : cases) {
        DriveFixture f;
        write_file(f.cmd, c.bytes);
        chmod(f.cmd.c_str(), static_cast<mode_t>(c.mode));
        RunOptions nobody;
        nobody.as_nobody = true;
        RunResult r = run_kaz(f, {".."}, nobody);
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.name << ": " << r.out;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(f.cmd_bytes(), c.bytes) << c.name;
    }
}

TEST(CommandFile, missing_file_is_reported_with_its_path)
{
    DriveFixture f;
    RunResult r = run_kaz({f.base.path + "/none.cmd", ".."}, f.env);
    EXPECT_EQ(r.out, "KAZ: couldn't open .CMD file '" + f.base.path + "/none.cmd'\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CommandFile, too_long_path_is_refused)
{
    DriveFixture f;
    RunResult r = run_kaz({"/" + std::string(5000, 'a'), ".."}, f.env);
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
    RunResult r = run_kaz(f, {"games"}, full);
    EXPECT_EQ(r.out.rfind("KAZ: couldn't write .CMD file '", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\n");
}

}  // namespace

namespace {

TEST(CommandFile, directory_lines_quote_names_an_interpreter_would_act_on)
{
    DriveFixture f;
    make_dirs(f.c, {"R&D", "100%", "a^b", "My Docs", "plain-name_1.x", "cost$5"});
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"r&d", "@CD \"\\R&D\"\r\n"},          {"100%", "@CD \"\\100%%\"\r\n"},
        {"a^b", "@CD \"\\a^b\"\r\n"},          {"docs", "@CD \"\\My Docs\"\r\n"},
        {"plain-", "@CD \\plain-name_1.x\r\n"}, {"cost", "@CD \\cost$5\r\n"},
    };
    for (const Case& c : cases) {
        run_kaz(f, {c.text});
        EXPECT_EQ(f.appended(), c.line) << c.text;
    }
}

}  // namespace
