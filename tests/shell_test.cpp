// kaz-shell: the command file interpreter on its own, and the function in a
// real interactive bash on a pseudo-terminal.
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

struct Interpreter : testing::Test {
    DriveFixture f;
    Interpreter() { make_dirs(f.c, {"Games/Id", "R&D", "100%"}), make_dirs(f.d, {"Work/Old"}); }
    ProcessResult interpret(const std::string& lines, const std::string& cwd)
    {
        write_file(f.cmd, std::string("@kaz %0 %*\r\n") + lines);
        RunOptions in;
        in.cwd = cwd;
        return run_process(KAZ_SHELL_BINARY, {"run", f.cmd}, f.env, in);
    }
};

TEST_F(Interpreter, applies_drive_directory_and_up_lines)
{
    struct Case {
        const char* lines;
        std::string cwd, printed;
    } cases[] = {
        {"@D:\r\n@CD \\Work\\Old\r\n", f.c, f.d + "/Work/Old\n"},
        {"@CD \\Games\\Id\r\n", f.d + "/Work", f.d + "/Work\n"},  // fails on D: D has no \Games\Id
        {"@D:\r\n", f.d + "/Work", f.d + "/Work\n"},             // already on D: the shell stays
        {"@C:\r\n", f.d + "/Work", f.c + "\n"},                  // another drive: its root
        {"cd ..\r\ncd ..\r\n", f.c + "/Games/Id", f.c + "\n"},
        {"cd ..\r\n", f.c, f.c + "\n"},                          // a root stays where it is
        {"cd ..\r\n", f.home, f.base.path + "\n"},               // outside every drive: the host parent
        {"", f.c + "/Games", ""},                                 // nothing appended: nothing printed
        {"@CD \"\\R&D\"\r\n", f.c, f.c + "/R&D\n"},               // the quoted form
        {"@CD \"\\100%%\"\r\n", f.c, f.c + "/100%\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r = interpret(c.lines, c.cwd);
        EXPECT_EQ(r.out, c.printed) << c.lines << " from " << c.cwd;
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Interpreter, unknown_lines_and_missing_directories_are_reported_and_skipped)
{
    ProcessResult r = interpret("echo hi; touch pwned\r\n@CD \\$(touch pwned)\r\n@CD \\Games\\..\\..\r\n@Q:\r\n"
                            "@CD \\Games\r\n",
                            f.c);
    EXPECT_EQ(r.out, f.c + "/Games\n");
    EXPECT_NE(r.err.find("kaz-shell: 'echo hi; touch pwned' is not a command kaz-shell runs; skipped\n"), std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: the system cannot find the path specified: \\$(touch pwned)\n"), std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: the system cannot find the path specified: \\Games\\..\\..\n"), std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: drive Q is unavailable\n"), std::string::npos);
    EXPECT_FALSE(exists(f.c + "/pwned"));
}

TEST_F(Interpreter, init_refuses_unknown_shells_and_names_that_are_not_plain_words)
{
    EXPECT_EQ(run_process(KAZ_SHELL_BINARY, {"init", "csh"}, f.env).status, 2);
    EXPECT_EQ(run_process(KAZ_SHELL_BINARY, {"init", "bash", "--cmd", "k;rm"}, f.env).status, 2);
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"init", "zsh", "--cmd", "jump"}, f.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("jump() {\n", 0), 0u);
}

TEST(ShellFunction, a_failed_search_in_bash_asks_and_y_recompiles_and_moves_the_shell)
{
    DriveFixture f;
    make_dirs(f.base.path, {"tmp"});
    auto env = f.env;
    env["TMPDIR"] = f.base.path + "/tmp";
    env["PS1"] = "$ ";
    env["TERM"] = "dumb";
    PtyProcess bash({"--norc", "--noprofile", "-i"}, env, f.c, "/bin/bash");
    bash.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; kaz -m; echo READY\n");
    ASSERT_TRUE(bash.wait_for("\nREADY")) << bash.seen;
    make_dirs(f.c, {"NEW"});
    bash.send("kaz new\n");
    ASSERT_TRUE(bash.wait_for("KAZ: recompile and retry [Y/n]: ")) << bash.seen;
    bash.send("y");
    ASSERT_TRUE(bash.wait_for("Y\r\nKAZ: compiling directory list\r\n")) << bash.seen;
    bash.send("echo \"AT:$PWD:$?\"\n");
    EXPECT_TRUE(bash.wait_for("AT:" + f.c + "/NEW:1")) << bash.seen;
    EXPECT_TRUE(list_names(f.base.path + "/tmp").empty());

    // Ctrl-C at the question: the run ends, the shell stays, the file is removed.
    rmdir((f.c + "/NEW").c_str());
    bash.seen.clear();
    bash.send("kaz zzz\n");
    ASSERT_TRUE(bash.wait_for("[Y/n]: ", 5000)) << bash.seen;
    bash.seen.clear();
    bash.send("\x03");
    ASSERT_TRUE(bash.wait_for("$ ")) << bash.seen;  // the interrupt flushes input typed before the prompt
    bash.send("echo \"AFTER:$PWD:$?\"\n");
    EXPECT_TRUE(bash.wait_for("AFTER:" + f.c + "/NEW:130")) << bash.seen;
    EXPECT_TRUE(list_names(f.base.path + "/tmp").empty());
    bash.send("exit\n");
    bash.finish();
}

}  // namespace
