// kaz-shell run: the command file interpreter on its own, applying the
// lines a program appended from where a script has gone first.
#include <gtest/gtest.h>

#include <unistd.h>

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
        int status = 0;
    } cases[] = {
        {"@D:\r\n@CD \\Work\\Old\r\n", f.c, f.d + "/Work/Old\n"},
        {"@CD \\Games\\Id\r\n", f.d + "/Work", f.d + "/Work\n", 1},  // fails on D: D has no \Games\Id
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
        EXPECT_EQ(r.status, c.status) << c.lines << " from " << c.cwd;
    }
}

// kaz-shell run from where a script has gone first: a directory it removed
// after entering it, or one it reached a name at a time, deeper than one
// path can name (no process can be started there by its path).
ProcessResult interpret_after(const DriveFixture& f, const std::string& lines, const std::string& scene,
                              const std::map<std::string, std::string>& env)
{
    write_file(f.cmd, std::string("@kaz %0 %*\r\n") + lines);
    return run_process("/bin/sh", {"-c", scene + " && exec \"$0\" run \"$1\"", KAZ_SHELL_BINARY, f.cmd}, env);
}

std::string single_quoted(const std::string& path) { return "'" + path + "'"; }

TEST_F(Interpreter, a_move_up_that_cannot_be_made_is_reported_and_never_leads_where_nothing_is)
{
    make_dirs(f.home, {"x", "w"});
    const std::string not_found = "kaz-shell: the system cannot find the path specified: ";
    struct Case {
        const char* what;
        std::string scene, out;
        int status;
        std::string err;
    } cases[] = {
        {"the parent removed too", "mkdir -p A/B/C && cd A/B/C && rm -r ../../B", "", 1,
         not_found + "\\A\\B\n" + not_found + "\\A\\B\n"},
        {"only the leaf removed", "mkdir -p A/B/C && cd A/B/C && rmdir ../C", f.c + "/A\n", 0, ""},
        // Moved away, not removed: PWD names nothing, and the directory is
        // elsewhere, where the moves start.
        {"moved away", "mkdir -p A/B/C M && cd A/B/C && mv ../C ../../../M/C", f.c + "\n", 0, ""},
        {"outside every drive, the parent removed", "cd " + single_quoted(f.home + "/x") + " && mkdir -p y && cd y && rm -r ../../x",
         "", 1, not_found + f.home + "/x\n" + not_found + f.home + "/x\n"},
        // Removed, and no PWD naming it: nowhere to go up from, not "/".
        {"outside every drive, nowhere known", "cd " + single_quoted(f.home + "/w") + " && mkdir -p z && cd z && rmdir ../z && unset PWD",
         "", 1, "kaz-shell: couldn't find the working directory to go up from\n"
                "kaz-shell: couldn't find the working directory to go up from\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = interpret_after(f, "cd ..\r\ncd ..\r\n", "cd " + single_quoted(f.c) + " && " + c.scene, f.env);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST_F(Interpreter, moves_up_from_a_directory_deeper_than_one_path_can_name)
{
    // A name at a time with cd -P (dash's logical cd stops at PATH_MAX); PWD
    // as a shell that kept the path it was given would hold it, or unset.
    const std::string name(200, 'n');
    auto descend = [&](const std::string& from, int levels, const std::string& as_typed, bool pwd) {
        return "cd -P " + single_quoted(from) + " && typed=" + single_quoted(as_typed) + " && i=0 && while [ $i -lt " +
               std::to_string(levels) + " ]; do mkdir -p " + name + " && cd -P " + name + " || exit 9; typed=$typed/" +
               name + "; i=$((i + 1)); done && " + (pwd ? "export PWD=$typed" : "unset PWD");
    };
    auto below = [&](const std::string& root, int levels) {
        std::string path = root;
        for (int i = 0; i < levels; ++i) path += "/" + name;
        return path;
    };
    // A link on the drive: the shell's path through it is kept.
    make_dirs(f.c, {"real"});
    ASSERT_EQ(symlink("real", (f.c + "/link").c_str()), 0);
    struct Case {
        const char* what;
        std::string scene, lines;
        std::map<std::string, std::string> env;
        std::string out;
        int status;
        std::string err;
    } cases[] = {
        // 21 names: 4,200 bytes below the root; one level up is a path again.
        {"the system's path", descend(f.c, 21, f.c, false), "cd ..\r\n", f.env, below(f.c, 20) + "\n", 0, ""},
        {"PWD through a link", descend(f.c + "/real", 21, f.c + "/link", true), "cd ..\r\ncd ..\r\n", f.env,
         below(f.c + "/link", 19) + "\n", 0, ""},
        // 41 names: one level up is still too long for any path.
        {"too deep to go up", descend(f.c, 41, f.c, true), "cd ..\r\n", f.env, "", 1,
         "kaz-shell: cd ..: the directory above is a path longer than 4095 bytes; skipped\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = interpret_after(f, c.lines, c.scene, c.env);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST_F(Interpreter, unknown_lines_and_missing_directories_are_reported_escaped_and_skipped)
{
    ProcessResult r = interpret("echo hi; touch pwned\r\n@CD \\$(touch pwned)\r\n@CD \\Games\\..\\..\r\n@Q:\r\n"
                            "echo \x1b]0;title\x07\x1b[2J\r\n@CD \\No\x1b[2J\xc2\x9b" "5m\r\n@CD \\Games\r\n",
                            f.c);
    EXPECT_EQ(r.out, f.c + "/Games\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kaz-shell: 'echo hi; touch pwned' is not a command kaz-shell runs; skipped\n"), std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: the system cannot find the path specified: \\$(touch pwned)\n"), std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: the system cannot find the path specified: \\Games\\..\\..\n"), std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: drive Q is unavailable\n"), std::string::npos);
    // Names reach the terminal escaped, never as the controls they hold.
    EXPECT_NE(r.err.find("kaz-shell: 'echo \\x1b]0;title\\x07\\x1b[2J' is not a command kaz-shell runs; skipped\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("kaz-shell: the system cannot find the path specified: \\No\\x1b[2J\\xc2\\x9b5m\n"),
              std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
    EXPECT_FALSE(exists(f.c + "/pwned"));

    // A NUL inside a line would leave the path cut short at it.
    r = interpret(std::string("@CD \\Games\0\\Id\r\n", 16), f.c);
    EXPECT_EQ(r.out, f.c + "\n");
    EXPECT_EQ(r.err, "kaz-shell: '@CD \\Games\\x00\\Id' is not a command kaz-shell runs; skipped\n");
}

TEST_F(Interpreter, a_directory_line_longer_than_any_buffer_is_read_whole)
{
    // 18 names of 125 percent signs: 2,268 characters, a quoted line of 4,524.
    std::string name(125, '%'), relative, quoted = "@CD \"";
    for (int i = 0; i < 18; ++i) {
        relative += "/" + name;
        quoted += "\\" + std::string(250, '%');
        make_dirs(f.c, {relative.substr(1)});
    }
    quoted += "\"\r\n";
    ASSERT_GT(quoted.size(), 4096u);
    ProcessResult r = interpret(quoted, f.c);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, f.c + relative + "\n");
}

}  // namespace
