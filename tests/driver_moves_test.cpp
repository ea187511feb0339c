// The driver's moves as values, over a recording move sink: which moves a run
// makes, in which steps and in what order, as its arguments, its lists and
// the recovery lead it. The lists and directories are real, in a scratch
// folder; no command file and no shell take part. What the moves become as
// lines is cmdfile_test's, and the program as a process driver_test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "seams.h"

namespace {

struct DriverMoves : testing::Test {
    ScratchFolder base;
    DriveMap start;  // C at base/c (current, at its root) and D at base/d
    RecordingConsole console;
    ScriptedKeys keys;
    RecordingMoves moves;

    DriverMoves()
    {
        base.make_dirs({"c/GAMES", "c/WORK", "d/WORK/OLD", "d/MUSIC"});
        start.add(3, base.host("c"), base.host("c"));
        start.add(4, base.host("d"), base.host("d"));
        write_lists();
    }

    // The lists as a compile of the folders above writes them, or as given.
    void write_lists(const std::vector<std::string>& c = {"\\GAMES", "\\WORK"},
                     const std::vector<std::string>& d = {"\\WORK", "\\WORK\\OLD", "\\MUSIC"}) const
    {
        for (const auto& [drive, lines] : {std::pair{"c", c}, std::pair{"d", d}}) {
            std::string bytes;
            for (const std::string& line : lines) bytes += line + "\r\n";
            base.write_file(std::string(drive) + "/dir.lst", bytes);
            std::filesystem::remove(base.host(std::string(drive) + "/dir.idx"));
        }
    }

    struct Run {
        std::string moves;  // RecordingMoves::shown
        std::string out;    // every message, the final one included
        int status = -1;
    };

    // The arguments on a map as a new run loads it.
    Run run(const std::vector<std::string>& args)
    {
        DriveMap drives = start;
        console.text.clear();
        moves.steps.clear();
        Session session{console, keys, drives, moves};
        std::vector<std::string> texts = args;
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        const RunResult result = run_arguments(session, pointers);
        return {moves.shown(), console.text + result.last.message, result.status};
    }
};

struct Expected {
    const char* what;
    std::vector<std::string> args;
    std::string moves;
    std::string out;
    int status;
};

void expect_runs(DriverMoves& test, std::span<const Expected> cases)
{
    for (const Expected& c : cases) {
        const DriverMoves::Run r = test.run(c.args);
        EXPECT_EQ(r.moves, c.moves) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

TEST_F(DriverMoves, the_moves_follow_the_arguments_a_step_each)
{
    const Expected cases[] = {
        {"a search", {"games"}, "\\GAMES", "", 1},
        {"each period a step up, whatever the characters after it", {"...", ".x"}, ".. ; .. ; .. ; .. ; ..", "", 0},
        {"a named drive first, in the same step", {"d.old"}, "d: \\WORK\\OLD", "", 1},
        {"the letter as typed", {"D.old"}, "D: \\WORK\\OLD", "", 1},
        {"a search after a named drive reads that drive's list", {"d.old", "music"}, "d: \\WORK\\OLD ; \\MUSIC", "", 1},
        {"every argument in turn", {"d.old", ".", "c.games", "work"}, "d: \\WORK\\OLD ; .. ; c: \\GAMES ; \\WORK", "",
         1},
        {"a bare drive goes to its list's last line", {"d."}, "d: \\MUSIC", "", 1},
        {"moves made before a later argument ends the run stay made", {"games", "-m", "zzz"}, "\\GAMES",
         "KAZ: compiling directory list\nKAZ: match not found\n", 0},
        {"a drive that is not mapped", {"q.games", ".."}, "", "KAZ: invalid drive specification (Q:)\n", 0},
        {"a bare drive that is not mapped", {"q.", ".."}, "", "KAZ: drive Q is unavailable", 0},
    };
    expect_runs(*this, cases);
}

TEST_F(DriverMoves, a_missing_or_stale_list_is_compiled_and_searched_once_more)
{
    write_lists({"\\OLD"}, {});
    base.make_dirs({"c/NEW/OLD"});
    std::filesystem::remove(base.host("d/dir.lst"));
    const Expected cases[] = {
        {"a chosen directory that has gone", {"old"}, "\\NEW\\OLD",
         "KAZ: directory list requires updating\nKAZ: compiling directory list\n", 1},
        {"a list that is missing", {"d.music"}, "d: \\MUSIC", "KAZ: compiling directory list for D:\n", 1},
    };
    expect_runs(*this, cases);
    // Gone from the fresh list too: nothing is found, and as the list has
    // been compiled in this run, the run ends without a question.
    write_lists({"\\GONE"}, {});
    const Expected gone[] = {
        {"a directory a fresh list no longer names", {"gone", "work"}, "",
         "KAZ: directory list requires updating\nKAZ: compiling directory list\nKAZ: match not found\n", 0},
    };
    expect_runs(*this, gone);
}

TEST_F(DriverMoves, the_recovery_compiles_and_searches_again_once_as_the_answer_says)
{
    base.make_dirs({"c/NEW", "d/NEW"});
    const std::string asked = "KAZ: recompile and retry [Y/n]: ";
    struct Case {
        int key;
        const char* argument;
        std::string moves;
        std::string out;
        int status;
    } cases[] = {
        {'y', "new", "\\NEW", "KAZ: couldn't find 'new'\n" + asked + "Y\nKAZ: compiling directory list\n", 1},
        {'\r', "d.new", "d: \\NEW", "KAZ: couldn't find 'new'\n" + asked + "Y\nKAZ: compiling directory list for D:\n",
         1},
        {'n', "new", "", "KAZ: couldn't find 'new'\n" + asked + "N\n", 0},
        {'y', "zzz", "",
         "KAZ: couldn't find 'zzz'\n" + asked + "Y\nKAZ: compiling directory list\nKAZ: match not found\n", 0},
    };
    for (const Case& c : cases) {
        write_lists();
        keys.keys = {{KeyPress::Kind::key, c.key}};
        const Run r = run({c.argument});
        EXPECT_EQ(r.moves, c.moves) << c.argument << " " << c.key;
        EXPECT_EQ(r.out, c.out) << c.argument << " " << c.key;
        EXPECT_EQ(r.status, c.status) << c.argument << " " << c.key;
        EXPECT_TRUE(keys.keys.empty()) << "one question";
    }
}

TEST_F(DriverMoves, a_step_the_sink_cannot_record_ends_the_run_and_no_later_argument_is_handled)
{
    moves.refusal = Outcome::ended("KAZ: couldn't write .CMD file 'x'\n");
    const Expected cases[] = {
        {"a jump", {"games", "zzz"}, "", "KAZ: couldn't write .CMD file 'x'\n", 0},
        {"a move up", {"..", "zzz"}, "", "KAZ: couldn't write .CMD file 'x'\n", 0},
    };
    expect_runs(*this, cases);
    EXPECT_EQ(keys.discarded, 0);  // "zzz" never asked its question
}

// A prefix that is no letter names no drive, and so no list: not a list in a
// folder ":" at the current drive's root, whose line would have led to a
// drive move the interpreter cannot make.
TEST_F(DriverMoves, a_drive_prefix_that_is_no_letter_reads_no_list)
{
    std::error_code no_such_name;
    std::filesystem::create_directories(base.host("c/:/:/games"), no_such_name);
    if (no_such_name) GTEST_SKIP() << "this system's names cannot hold a colon";
    base.write_file("c/:/dir.lst", "\\:\\games\r\n");
    const Expected cases[] = {
        {"a slash", {"/.games"}, "", "KAZ: invalid drive specification (/:)\n", 0},
    };
    expect_runs(*this, cases);
}

}  // namespace
