// The driver: usage, dispatch order, statuses, the search's bounded retries
// and the not-found recovery, run in-process; the fatal reports and the
// process's own ends as a child process.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "driver/driver.h"
#include "helpers.h"
#include "platform/fatal.h"

namespace {

const std::string usage =
    "\n"
    "KAZ v" KAZ_VERSION "\n"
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
    ProcessResult r = run_kaz(f, {});
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\nold line\r\n");
}

TEST(Driver, no_argument_at_all_prints_usage_and_how_the_tool_is_started)
{
    DriveFixture f;
    ProcessResult r = run_kaz({}, f.env);
    EXPECT_EQ(r.out, usage + "KAZ: kaz is started by its shell function or command file, which passes its own path first\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Driver, arguments_are_classified_by_their_first_characters)
{
    struct Case {
        const char* argument;
        ArgumentKind kind;
    } cases[] = {
        {"-m", ArgumentKind::compile_switch}, {"-mc:", ArgumentKind::compile_switch}, {"-y", ArgumentKind::yes_switch},
        {"-yes", ArgumentKind::yes_switch},   {".", ArgumentKind::up},                {".x", ArgumentKind::up},
        {"-M", ArgumentKind::search},         {"-Y", ArgumentKind::search},           {"d.games", ArgumentKind::search},
        {"", ArgumentKind::search},           {"-", ArgumentKind::search},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_argument(c.argument), c.kind) << c.argument;
}

TEST(Driver, period_arguments_append_one_up_line_per_character)
{
    struct Case {
        std::vector<std::string> args;
        int lines;
    } cases[] = {{{"."}, 1}, {{"..."}, 3}, {{".", "."}, 2}, {{".x"}, 2}};
    for (const Case& c : cases) {
        DriveFixture f;
        InProcessResult r = run_in_process(f, c.args);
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
        InProcessResult r = run_in_process(f, {"-y", text});
        EXPECT_EQ(f.appended(), std::string("@CD \\") + text + "\r\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Driver, status_is_the_last_arguments_result)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    EXPECT_EQ(run_in_process(f, {"games"}).status, 1);
    EXPECT_EQ(run_in_process(f, {"games", "-yes"}).status, 0);
    EXPECT_EQ(run_in_process(f, {"games", ".."}).status, 0);
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\ncd ..\r\ncd ..\r\n");
    // The same statuses from the process itself.
    EXPECT_EQ(run_kaz(f, {"games"}).status, 1);
    EXPECT_EQ(run_kaz(f, {"zzz"}).status, 0);
}

TEST(Driver, malformed_drive_map_is_refused_before_anything_is_written)
{
    DriveFixture f;
    write_file(f.cmd, "kaz-start\r\nold\r\n");
    for (std::string map : {"C=relative", "1=/tmp", "C=/tmp:c=/var", "C/tmp"}) {
        auto env = f.env;
        env["KAZ_DRIVES"] = map;
        ProcessResult r = run_kaz({f.cmd, ".."}, env);
        EXPECT_EQ(r.out.rfind("KAZ: invalid drive map entry '", 0), 0u) << map;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(f.cmd_bytes(), "kaz-start\r\nold\r\n");
    }
}

TEST(Driver, a_map_of_empty_entries_is_the_default_drive_at_home)
{
    DriveFixture f;
    make_dirs(f.home, {"AtHome"});
    auto env = f.env;
    env["KAZ_DRIVES"] = ":";
    ProcessResult r = run_kaz({f.cmd, "-y", "athome"}, env, {f.home});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(f.appended(), "@CD \\AtHome\r\n");
}

// The not-found recovery, with the question answered by scripted keys.
struct Recovery : testing::Test {
    DriveFixture f;
    ScriptedKeys keys;
    Recovery() { make_dirs(f.c, {"GAMES"}); }
    void compile_without(const std::string& directory)
    {
        rmdir((f.c + "/" + directory).c_str());
        run_in_process(f, {"-m"});
        make_dirs(f.c, {directory});
    }
};

TEST_F(Recovery, the_question_is_asked_once_and_its_answer_decides)
{
    struct Case {
        int key;
        std::string out;
        int status;
        const char* appended;
    } cases[] = {
        {'\r', "KAZ: couldn't find 'new'\nKAZ: recompile and retry [Y/n]: Y\nKAZ: compiling directory list\n", 1,
         "@CD \\NEW\r\n"},
        {'y', "KAZ: couldn't find 'new'\nKAZ: recompile and retry [Y/n]: Y\nKAZ: compiling directory list\n", 1,
         "@CD \\NEW\r\n"},
        {'x', "KAZ: couldn't find 'new'\nKAZ: recompile and retry [Y/n]: Y\nKAZ: compiling directory list\n", 1,
         "@CD \\NEW\r\n"},
        {'n', "KAZ: couldn't find 'new'\nKAZ: recompile and retry [Y/n]: N\n", 0, ""},
        {'N', "KAZ: couldn't find 'new'\nKAZ: recompile and retry [Y/n]: N\n", 0, ""},
    };
    for (const Case& c : cases) {
        compile_without("NEW");
        keys.keys = {{KeyPress::Kind::key, c.key}};
        keys.discarded = 0;
        InProcessResult r = run_in_process(f, {"new"}, "", &keys);
        EXPECT_EQ(r.out, c.out) << c.key;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(f.appended(), c.appended);
        EXPECT_EQ(keys.discarded, 1);  // keys typed before the question never answer it
    }
}

TEST_F(Recovery, a_second_failure_ends_the_run_and_later_arguments_are_never_handled)
{
    compile_without("NEW");
    keys.keys = {{KeyPress::Kind::key, 'y'}, {KeyPress::Kind::key, 'y'}};
    InProcessResult r = run_in_process(f, {"zzz", "yyy", "games"}, "", &keys);
    EXPECT_EQ(r.out, "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: Y\nKAZ: compiling directory list\n"
                     "KAZ: match not found\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(keys.keys.size(), 1u);  // one question a run
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Recovery, ctrl_c_as_a_key_ends_the_run_as_interrupted)
{
    compile_without("NEW");
    keys.keys = {{KeyPress::Kind::interrupted, 3}};
    InProcessResult r = run_in_process(f, {"new", ".."}, "", &keys);
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Recovery, without_a_question)
{
    struct Case {
        bool lists_compiled_before;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // The list is compiled by -m, or because it was missing: no question.
        {true, {"-m", "zzz"}, "KAZ: compiling directory list\nKAZ: match not found\n"},
        {false, {"zzz", "games"}, "KAZ: compiling directory list\nKAZ: match not found\n"},
        // -y answers in advance: no question and no Y; the second failure ends the run.
        {true, {"-y", "zzz", "yyy"}, "KAZ: couldn't find 'zzz'\nKAZ: compiling directory list\nKAZ: match not found\n"},
        {true, {"-y", "d.zzz"}, "KAZ: couldn't find 'zzz'\nKAZ: compiling directory list for D:\nKAZ: match not found\n"},
        // A switch after the search does not answer it; with no key the answer is N.
        {true, {"zzz", "-y"}, "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n"},
    };
    for (const Case& c : cases) {
        std::remove((f.c + "/dir.lst").c_str());
        std::remove((f.d + "/dir.lst").c_str());
        if (c.lists_compiled_before) run_in_process(f, {"-mc", "-md"});
        InProcessResult r = run_in_process(f, c.args);
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(f.appended(), "");
    }
}

TEST_F(Recovery, with_yes_a_new_directory_is_found_after_the_recompile_with_the_text_as_typed)
{
    compile_without("NEW");
    InProcessResult r = run_in_process(f, {"-y", "/new"});
    EXPECT_EQ(r.out, "KAZ: couldn't find '/new'\nKAZ: compiling directory list\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.appended(), "@CD \\NEW\r\n");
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

TEST(Fatal, out_of_memory_in_a_run_is_the_fatal_report_and_leaves_no_temporary_file)
{
    SKIP_UNDER_SANITIZERS();
    DriveFixture f;
    // One directory with many long-named subdirectories: listing it needs
    // more memory than the limit leaves.
    for (int i = 0; i < 5000; ++i) mkdir((f.c + "/" + std::to_string(i) + std::string(240, 'x')).c_str(), 0755);
    write_file(f.c + "/dir.lst", "\\OLD\r\n");
    RunOptions tight;
    tight.address_space_limit = 4 << 20;
    ProcessResult r = run_kaz(f, {"-m"}, tight);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nFATAL: memory allocation failed\n\a");
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\OLD\r\n");
    for (const std::string& name : list_names(f.c)) EXPECT_NE(name.rfind(".dir.lst.", 0), 0u) << name;
}

TEST(Driver, a_list_that_is_not_a_regular_file_is_never_waited_on)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    ASSERT_EQ(mkfifo((f.c + "/dir.lst").c_str(), 0644), 0);
    ProcessResult r = run_kaz(f, {"games"});
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\GAMES\r\n");
}

}  // namespace
