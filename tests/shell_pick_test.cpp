// The picking function in a real interactive bash: fzf's keys, the numbered
// menu without it, a candidate that has gone.
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include "helpers.h"

namespace {

// Three candidates for "doc", in the order kaz-shell list gives them.
struct Picking : testing::Test {
    DriveFixture f;
    std::vector<std::string> doc;  // host paths, best first
    Picking()
    {
        make_dirs(f.c, {"Work/docs", "docs", "Old/Docs", "Games"});
        make_dirs(f.base.path, {"tmp"});
        run_kaz(f, {"-m"});
        const std::string listed = run_process(KAZ_SHELL_BINARY, {"list", "doc"}, f.env).out;
        for (std::size_t at = 0; at < listed.size(); at = listed.find('\n', at) + 1)
            doc.push_back(listed.substr(at, listed.find('\n', at) - at));
    }
    // An interactive bash with the functions loaded; path is its PATH.
    std::unique_ptr<PtyProcess> bash(const std::string& path)
    {
        auto env = interactive_env(f);
        env["PATH"] = path;
        auto shell = std::make_unique<PtyProcess>(std::vector<std::string>{"--norc", "--noprofile", "-i"}, env, f.c,
                                                  "/bin/bash");
        shell->answer_cursor_queries = true;
        shell->send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; echo READY\n");
        EXPECT_TRUE(shell->wait_for("\nREADY")) << shell->seen;
        return shell;
    }
    // Reads (and answers fzf's questions to the terminal) for a while.
    static void settle(PtyProcess& shell, int ms) { shell.wait_for("\x01never\x01", ms); }
    // Where the shell is and the status of the last command, asked once the
    // shell prompts again and has set its terminal up (keys typed earlier
    // could reach the picker, or be dropped with fzf's terminal mode).
    bool at(PtyProcess& shell, const std::string& where, int status)
    {
        if (!shell.wait_for("$ ")) return false;
        settle(shell, 100);
        shell.send("echo \"AT:$?:$PWD:\"\n");
        return shell.wait_for("AT:" + std::to_string(status) + ":" + where + ":");
    }
    // Types kazi doc; true once fzf shows the three lines and has set its
    // terminal up.
    static bool in_fzf(PtyProcess& shell)
    {
        shell.seen.clear();
        shell.send("kazi doc\n");
        if (!shell.wait_for("3/3")) return false;
        settle(shell, 300);
        return true;
    }
};

TEST_F(Picking, in_fzf_enter_jumps_to_the_line_chosen_and_esc_stays)
{
    if (shell_output("command -v fzf").empty()) GTEST_SKIP() << "fzf is not installed";
    auto shell = bash("/usr/bin:/bin");
    ASSERT_TRUE(in_fzf(*shell)) << shell->seen;
    shell->send("\x1b[B");  // down to the second
    settle(*shell, 200);
    shell->send("\r");
    EXPECT_TRUE(at(*shell, doc[1], 0)) << shell->seen;

    ASSERT_TRUE(in_fzf(*shell)) << shell->seen;
    shell->send("\x1b");
    settle(*shell, 300);
    EXPECT_TRUE(at(*shell, doc[1], 130)) << shell->seen;

    // What is typed narrows the lines; Ctrl-C leaves as Esc does. The query
    // is an exact term: a fuzzy "old" can also match the letters of the
    // fixture's random folder name and keep every line.
    ASSERT_TRUE(in_fzf(*shell)) << shell->seen;
    shell->send("'/Old/");
    ASSERT_TRUE(shell->wait_for("1/3")) << shell->seen;
    shell->send("\r");
    EXPECT_TRUE(at(*shell, f.c + "/Old/Docs", 0)) << shell->seen;
    ASSERT_TRUE(in_fzf(*shell)) << shell->seen;
    shell->send("\x03");
    EXPECT_TRUE(at(*shell, f.c + "/Old/Docs", 130)) << shell->seen;
    EXPECT_TRUE(list_names(f.base.path + "/tmp").empty());
    shell->send("exit\n");
    shell->finish();
}

TEST_F(Picking, without_fzf_a_numbered_menu_takes_a_number_enter_or_esc)
{
    auto shell = bash(f.base.path + "/nothing");  // no fzf on PATH, nor anything else
    const std::string prompt = "KAZ: pick 1 to 3 (Enter: 1, Esc: stay): ";
    shell->seen.clear();
    shell->send("kazi doc\n");
    ASSERT_TRUE(shell->wait_for(prompt)) << shell->seen;
    EXPECT_NE(shell->seen.find("KAZ: 3 directories match 'doc':\r\n  1  " + doc[0] + "\r\n  2  " + doc[1] +
                               "\r\n  3  " + doc[2] + "\r\n"),
              std::string::npos)
        << shell->seen;
    shell->send("2\r");
    EXPECT_TRUE(at(*shell, doc[1], 0)) << shell->seen;

    struct Case {
        const char* keys;
        std::string where;
        int status;
    } cases[] = {
        {"\r", doc[0], 0},          // Enter alone: the first, where kaz would jump
        {"9\b3\r", doc[2], 0},      // 9 is no candidate and is not taken; Backspace has nothing to erase then
        {"12\b\r", doc[0], 0},      // 12 is none either: 1, then Backspace... and Enter takes the first
        {"\x1b", doc[0], 130},      // Esc stays
        {"n", doc[0], 130},
    };
    for (const Case& c : cases) {
        shell->seen.clear();
        shell->send("kazi doc\n");
        ASSERT_TRUE(shell->wait_for(prompt)) << shell->seen;
        shell->send(c.keys);
        usleep(100000);  // past the wait for the rest of an escape sequence
        EXPECT_TRUE(at(*shell, c.where, c.status)) << c.keys << shell->seen;
    }
    // One candidate: no menu, the jump at once.
    shell->seen.clear();
    shell->send("kazi game\n");
    EXPECT_TRUE(at(*shell, f.c + "/Games", 0)) << shell->seen;
    EXPECT_EQ(shell->seen.find("KAZ: pick"), std::string::npos);
    EXPECT_TRUE(list_names(f.base.path + "/tmp").empty());
    shell->send("exit\n");
    shell->finish();
}

TEST_F(Picking, a_candidate_that_has_gone_is_reported_and_the_shell_stays)
{
    auto shell = bash(f.base.path + "/nothing");
    rmdir((f.c + "/Games").c_str());
    shell->seen.clear();
    shell->send("kazi game\n");
    EXPECT_TRUE(shell->wait_for("KAZ: couldn't enter \\Games\r\n")) << shell->seen;
    EXPECT_TRUE(at(*shell, f.c, 1)) << shell->seen;
    shell->send("exit\n");
    shell->finish();
}

}  // namespace
