// The driver as a process: usage, dispatch order, exit statuses, and the
// fatal reports of the support module.
#include <gtest/gtest.h>

#include "helpers.h"
#include "platform/fatal.h"

namespace {

const std::string usage =
    "\n"
    "KAZ v2.41\n"
    "\n"
    "Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]\n"
    "Examples: kaz ..., kaz games, kaz -m, kaz -y c./os2.sys\n"
    "<Switches>\n"
    "  y: answer 'yes' to prompts\n"
    "  m: compile directory list\n"
    "     m<drive>: compile list for drive <drive>\n"
    "<Notes>\n"
    "  - you may use '/' in place of '\\'\n"
    "      i.e. kaz /games/id/doom\n"
    "  - the period ('.') is a wildcard much like '*' in UNIX\n"
    "      i.e. kaz games.doom\n"
    "  - prefix '/' or '\\' means 'match beginning at root'\n";

TEST(Driver, command_file_alone_prints_usage_and_leaves_the_file_as_it_was)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start\r\nold line\r\n");
    RunResult r = run_kaz(f, {});
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\nold line\r\n");
}

TEST(Driver, no_argument_at_all_prints_usage_and_how_the_tool_is_started)
{
    DriveFixture f;
    RunResult r = run_kaz({}, f.env);
    EXPECT_EQ(r.out.substr(0, usage.size()), usage);
    EXPECT_NE(r.out.find("KAZ: kaz is started by its shell function or command file"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

TEST(Driver, period_arguments_append_one_up_line_per_character)
{
    struct Case {
        std::vector<std::string> args;
        int lines;
    } cases[] = {{{"."}, 1}, {{"..."}, 3}, {{".", "."}, 2}, {{".x"}, 2}};
    for (const Case& c : cases) {
        DriveFixture f;
        RunResult r = run_kaz(f, c.args);
        std::string expected;
        for (int i = 0; i < c.lines; ++i) expected += "cd ..\r\n";
        EXPECT_EQ(f.appended(), expected) << c.args[0];
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Driver, upper_case_switches_are_search_texts)
{
    DriveFixture f;
    make_dirs(f.c, {"-Y", "-M"});
    for (const char* text : {"-Y", "-M"}) {
        RunResult r = run_kaz(f, {"-y", text});
        EXPECT_EQ(f.appended(), std::string("@CD \\") + text + "\r\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Driver, status_is_the_last_arguments_result)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    EXPECT_EQ(run_kaz(f, {"games"}).status, 1);
    EXPECT_EQ(run_kaz(f, {"games", "-yes"}).status, 0);
    EXPECT_EQ(run_kaz(f, {"games", ".."}).status, 0);
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\ncd ..\r\ncd ..\r\n");
}

TEST(Driver, malformed_drive_map_is_refused_before_anything_is_written)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start\r\nold\r\n");
    for (std::string map : {"C=relative", "1=/tmp", "C=/tmp:c=/var", "C/tmp"}) {
        auto env = f.env;
        env["KAZ_DRIVES"] = map;
        RunResult r = run_kaz({f.cmd, ".."}, env);
        EXPECT_NE(r.out.find("KAZ: invalid drive map entry '"), std::string::npos) << map;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\nold\r\n");
    }
}

TEST(Fatal, report_starts_on_a_new_line_ends_with_the_bell_and_status_one)
{
    EXPECT_EXIT(fatal("memory allocation failed", 1), testing::ExitedWithCode(1),
                "^\nFATAL: memory allocation failed\n\a$");
}

TEST(Fatal, releasing_a_slot_twice_is_fatal_and_the_slot_is_emptied)
{
    char* buffer = static_cast<char*>(checked_alloc(16));
    checked_free(&buffer);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EXIT(checked_free(&buffer), testing::ExitedWithCode(1), "FATAL: attempt to deallocate via NULL pointer\n\a");
}

TEST(Fatal, out_of_memory_is_fatal)
{
    EXPECT_EXIT(checked_alloc(static_cast<std::size_t>(-1) / 2), testing::ExitedWithCode(1),
                "FATAL: memory allocation failed");
}

}  // namespace
