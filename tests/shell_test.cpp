// kaz-shell: the command file interpreter on its own, kaz-shell jump's
// contract with the shell function (with a stand-in program beside it), and
// the function in a real interactive bash on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/driver.h"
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

TEST_F(Interpreter, init_refuses_unknown_shells_and_names_the_function_cannot_take)
{
    struct Case {
        const char* shell;
        const char* name;
        const char* why;
    } refused[] = {
        {"ksh", "kaz", "kaz-shell: unknown shell 'ksh': init knows bash, zsh, fish, sh, tcsh, csh, elvish and xonsh\n"},
        {"bash", "k;rm", "kaz-shell: --cmd 'k;rm' cannot name the bash function: a function name is a word"},
        {"bash", "[", "kaz-shell: --cmd '[' cannot name the bash function: a function name is a word"},
        {"sh", "my-kaz", "kaz-shell: --cmd 'my-kaz' cannot name the sh function: an sh function name"},
        {"bash", "builtin", "kaz-shell: --cmd 'builtin' cannot name the bash function: the shell keeps that word"},
        {"zsh", "local", "kaz-shell: --cmd 'local' cannot name the zsh function: the shell keeps that word"},
        {"sh", "command", "kaz-shell: --cmd 'command' cannot name the sh function: the shell keeps that word"},
        {"fish", "set", "kaz-shell: --cmd 'set' cannot name the fish function: the shell keeps that word"},
        {"bash", "x\x1b[2J", "kaz-shell: --cmd 'x\\x1b[2J' cannot name the bash function"},
    };
    for (const Case& c : refused) {
        ProcessResult r = run_process(KAZ_SHELL_BINARY, {"init", c.shell, "--cmd", c.name}, f.env);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind(c.why, 0), 0u) << r.err;
    }
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"init", "zsh", "--cmd", "jump"}, f.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\njump() {\n"), std::string::npos) << r.out;
}

// The line each shell's users know, in kaz-shell --help and in the manual.
const char* const start_up_lines[] = {
    "eval \"$(kaz-shell init bash)\"",    "eval \"$(kaz-shell init zsh)\"",  "eval \"$(kaz-shell init sh)\"",
    "kaz-shell init fish | source",       "eval \"`kaz-shell init tcsh`\"",  "eval \"`kaz-shell init csh`\"",
    "eval (kaz-shell init elvish | slurp)", "execx($(kaz-shell init xonsh))",
};

TEST(KazShellHelp, gives_each_shell_its_own_start_up_line)
{
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"--help"}, {});
    EXPECT_EQ(r.status, 0);
    for (const char* line : start_up_lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(KazShellHelp, the_manual_gives_the_same_lines)
{
    if (shell_output("command -v man").empty()) GTEST_SKIP() << "man is not installed";
    const std::string page =
        shell_output("MANWIDTH=160 LC_ALL=C man -l '" KAZ_SOURCE_DIR "/docs/kaz.1' 2>/dev/null | col -b");
    ASSERT_NE(page.find("SETTING UP"), std::string::npos) << page;
    for (const char* line : start_up_lines) EXPECT_NE(page.find(line), std::string::npos) << line;
}

TEST(KazShellHelp, the_version_is_the_build_s_everywhere)
{
    EXPECT_EQ(run_process(KAZ_SHELL_BINARY, {"--version"}, {}).out, std::string("kaz-shell ") + KAZ_VERSION + "\n");
    // The program's usage text names it too, written out by hand.
    EXPECT_NE(usage_text().find(std::string("KAZ v") + KAZ_VERSION + "\n"), std::string::npos);
}

// kaz-shell jump on real drives, called as the function calls it: the
// command file is opened for reading before the call, and what is left in it
// is read after.
struct Jump : testing::Test {
    DriveFixture f;
    std::string file;

    Jump()
    {
        make_dirs(f.c, {"Games", "Work"});
        make_dirs(f.base.path, {"tmp"});
        file = f.base.path + "/tmp/kaz.1";
    }

    ProcessResult jump(const std::vector<std::string>& args, std::string* left = nullptr, const std::string& cwd = "")
    {
        int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);  // a FIFO among the refused files
        std::vector<std::string> all = {"jump", file};
        all.insert(all.end(), args.begin(), args.end());
        RunOptions in;
        in.cwd = cwd.empty() ? f.c + "/Games" : cwd;
        ProcessResult r = run_process(KAZ_SHELL_BINARY, all, f.env, in);
        if (left) {
            left->clear();
            char chunk[256];
            ssize_t got;
            while (reader >= 0 && (got = read(reader, chunk, sizeof chunk)) > 0) left->append(chunk, got);
        }
        if (reader >= 0) close(reader);
        return r;
    }
};

TEST_F(Jump, status_follows_the_shells_convention_and_the_file_holds_only_where_to_go)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string left, out;
    } cases[] = {
        {"a jump", {"work"}, 0, f.c + "/Work\n", "KAZ: compiling directory list\n"},
        {"-m", {"-m"}, 0, "", "KAZ: compiling directory list\n"},
        {"up a level", {".."}, 0, f.c + "\n", ""},
        {"nothing found", {"-m", "zzz"}, 1, "", "KAZ: compiling directory list\nKAZ: match not found\n"},
        {"the answer N (no terminal)", {"zzz"}, 1, "", "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n"},
        {"a drive that cannot be used", {"q."}, 1, "", "KAZ: drive Q is unavailable"},
        // The lines appended before the run ended stay, as a command interpreter would run them.
        {"a jump, then nothing found", {"work", "-m", "zzz"}, 1, f.c + "/Work\n",
         "KAZ: compiling directory list\nKAZ: compiling directory list\nKAZ: match not found\n"},
        {"the usage text", {}, 0, "", "\nKAZ v2.41\n"},
    };
    for (const Case& c : cases) {
        std::remove((f.c + "/dir.lst").c_str());
        if (c.what != std::string("a jump") && c.what != std::string("a jump, then nothing found")) {
            write_file(file, "");
            jump({"-m"});
        }
        write_file(file, "");
        std::string left;
        ProcessResult r = jump(c.args, &left);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.what << ": " << r.out;
        EXPECT_FALSE(exists(file)) << c.what;
    }
}

TEST_F(Jump, the_arguments_reach_the_tool_as_typed)
{
    make_dirs(f.c, {"a b", "$(x)", "-dash"});
    for (const std::string name : {"a b", "$(x)", "-dash"}) {
        write_file(file, "");
        std::string left;
        ProcessResult r = jump({"-y", name}, &left);
        EXPECT_EQ(r.status, 0) << name << r.out << r.err;
        EXPECT_EQ(left, f.c + "/" + name + "\n");
    }
}

// kazi says what kaz says of a drive whose root has gone, not that its list
// could not be read.
TEST_F(Jump, picking_on_a_drive_whose_root_has_gone_is_an_invalid_drive)
{
    f.env["KAZ_DRIVES"] = "C=" + f.c + ":E=" + f.base.path + "/gone";
    write_file(file, "");
    RunOptions in;
    in.cwd = f.c;
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"pick", file, "e.games"}, f.env, in);
    EXPECT_EQ(r.out, "KAZ: invalid drive specification (E:)\n");
    EXPECT_EQ(r.status, 1);
}

// Without a terminal there is nothing to pick on, with fzf installed or not.
TEST_F(Jump, picking_without_a_terminal_says_so_even_with_fzf_on_path)
{
    make_dirs(f.c, {"Work/docs", "Old/docs"});
    write_file(file, "");
    jump({"-m"});
    f.env["PATH"] = "/usr/bin:/bin";
    write_file(file, "");
    RunOptions in;
    in.cwd = f.c;
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"pick", file, "docs"}, f.env, in);
    EXPECT_EQ(r.out, "KAZ: 2 directories match 'docs'; picking one needs a terminal\n") << r.err;
    EXPECT_EQ(r.status, 1);
}

// The shell reads one line from the file: a directory whose path holds a
// line feed would reach it as the shorter path before it, which may exist.
TEST_F(Jump, a_directory_whose_path_holds_a_line_feed_is_refused_not_cut_short)
{
    const std::string root = f.base.path + "/a\nb";
    make_dirs(f.base.path, {"a", "a\nb/Games"});
    f.env["KAZ_DRIVES"] = "C=" + root;
    for (const char* args : {"games", ".."}) {
        write_file(file, "");
        jump({"-y", args}, nullptr, root + "/Games");
        write_file(file, "");
        std::string left;
        ProcessResult r = jump({args}, &left, root + "/Games");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(left, "") << args;
        EXPECT_NE(r.err.find("kaz-shell: the shell cannot be given a directory whose path holds a line feed: '" +
                             f.base.path + "/a\\x0ab"),
                  std::string::npos)
            << args << "\n" << r.out << "\n" << r.err;
    }
}

TEST_F(Jump, refuses_any_file_the_function_did_not_just_create_and_leaves_it_as_it_was)
{
    const std::string target = f.base.path + "/notes";
    struct Case {
        const char* what;
        void (*make)(const std::string& file, const std::string& target);
        const char* why;
    } cases[] = {
        {"missing", [](const std::string&, const std::string&) {}, "it cannot be opened"},
        {"a symbolic link", [](const std::string& p, const std::string& t) { symlink(t.c_str(), p.c_str()); },
         "it is a symbolic link"},
        {"a FIFO", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }, "it is not a regular file"},
        {"a directory", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); },
         "it is not a regular file"},
        {"not empty", [](const std::string& p, const std::string&) { write_file(p, "my notes\n"); }, "it is not empty"},
        {"another name of a file", [](const std::string& p, const std::string& t) { link(t.c_str(), p.c_str()); },
         "it has other names"},
    };
    for (const Case& c : cases) {
        write_file(target, "");
        c.make(file, target);
        ProcessResult r = jump({"games"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "kaz-shell: refusing command file '" + file + "': " + c.why + "; it is left as it was\n")
            << c.what;
        EXPECT_EQ(r.out, "") << c.what << ": the tool ran";
        EXPECT_EQ(read_file(target), "") << c.what;
        struct stat info;
        EXPECT_EQ(lstat(file.c_str(), &info) == 0, std::string(c.what) != "missing") << c.what;
        if (std::string(c.what) == "not empty") {
            EXPECT_EQ(read_file(file), "my notes\n");
        }
        std::remove(file.c_str());
        rmdir(file.c_str());
    }
    if (geteuid() == 0) {
        write_file(file, "");
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ProcessResult r = jump({"games"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kaz-shell: refusing command file '" + file + "': it belongs to another user; it is left as it was\n");
        EXPECT_TRUE(exists(file));
    }
}

TEST_F(Jump, removes_the_command_file_when_a_signal_ends_the_run)
{
    // A compile that takes a while, signalled in the middle.
    make_wide_tree(f.c + "/Work", 40000);
    const auto start = [&] {
        write_file(file, "");
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            if (chdir(f.c.c_str()) != 0) _exit(126);
            std::vector<std::string> strings = {"KAZ_DRIVES=" + f.env.at("KAZ_DRIVES"), "HOME=" + f.home,
                                                "PATH=/usr/bin:/bin"};
            std::vector<char*> envp;
            for (std::string& s : strings) envp.push_back(s.data());
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(KAZ_SHELL_BINARY), const_cast<char*>("jump"), file.data(),
                            const_cast<char*>("-m"), nullptr};
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        return static_cast<int>(pid);
    };
    // Signalled once its list is being written.
    const auto writing_list = [&] {
        for (const std::string& name : list_names(f.c))
            if (name.rfind(".dir.lst.", 0) == 0) return true;
        return false;
    };
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(signal_once_started(start, writing_list, signal_number), -signal_number) << signal_number;
        EXPECT_FALSE(exists(file)) << signal_number;
        for (const std::string& name : list_names(f.c)) EXPECT_NE(name.rfind(".dir.lst.", 0), 0u) << name;
    }
}

std::map<std::string, std::string> interactive_env(const DriveFixture& f)
{
    auto env = f.env;
    env["TMPDIR"] = f.base.path + "/tmp";
    env["PS1"] = "$ ";
    env["TERM"] = "dumb";
    return env;
}

TEST(ShellFunction, a_failed_search_in_bash_asks_and_y_recompiles_and_moves_the_shell)
{
    DriveFixture f;
    make_dirs(f.base.path, {"tmp"});
    PtyProcess bash({"--norc", "--noprofile", "-i"}, interactive_env(f), f.c, "/bin/bash");
    bash.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; kaz -m; echo READY\n");
    ASSERT_TRUE(bash.wait_for("\nREADY")) << bash.seen;
    make_dirs(f.c, {"NEW"});
    bash.send("kaz new\n");
    ASSERT_TRUE(bash.wait_for("KAZ: recompile and retry [Y/n]: ")) << bash.seen;
    bash.send("y");
    ASSERT_TRUE(bash.wait_for("Y\r\nKAZ: compiling directory list\r\n")) << bash.seen;
    bash.send("echo \"AT:$PWD:$?\"\n");
    EXPECT_TRUE(bash.wait_for("AT:" + f.c + "/NEW:0")) << bash.seen;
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

TEST(ShellFunction, n_at_the_question_in_bash_is_a_failure)
{
    DriveFixture f;
    make_dirs(f.base.path, {"tmp"});
    PtyProcess bash({"--norc", "--noprofile", "-i"}, interactive_env(f), f.c, "/bin/bash");
    bash.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; kaz -m; echo READY\n");
    ASSERT_TRUE(bash.wait_for("\nREADY")) << bash.seen;
    bash.send("kaz zzz\n");
    ASSERT_TRUE(bash.wait_for("[Y/n]: ")) << bash.seen;
    bash.send("n");
    bash.send("echo \"AT:$PWD:$?\"\n");
    EXPECT_TRUE(bash.wait_for("AT:" + f.c + ":1")) << bash.seen;
    bash.send("exit\n");
    bash.finish();
}

// Ctrl-Z at the question: whether the question takes the key or the job
// stops, the shell keeps its options and its place, and the command file is
// gone once the run has ended.
TEST(ShellFunction, ctrl_z_at_the_question_in_bash_leaves_the_shell_sound)
{
    DriveFixture f;
    make_dirs(f.base.path, {"tmp"});
    const std::string tmp = f.base.path + "/tmp";
    PtyProcess bash({"--norc", "--noprofile", "-i"}, interactive_env(f), f.c, "/bin/bash");
    bash.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; kaz -m; set +C; echo READY\n");
    ASSERT_TRUE(bash.wait_for("\nREADY")) << bash.seen;
    bash.send("kaz zzz\n");
    ASSERT_TRUE(bash.wait_for("[Y/n]: ")) << bash.seen;
    bash.seen.clear();
    bash.send("\x1a");
    if (bash.wait_for("Stopped", 2000)) {
        ASSERT_TRUE(bash.wait_for("$ ")) << bash.seen;
        bash.send("echo \"STOPPED:$PWD:$?\"; case $- in *C*) echo NOCLOBBER-ON ;; *) echo NOCLOBBER-OFF ;; esac\n");
        EXPECT_TRUE(bash.wait_for("STOPPED:" + f.c + ":148")) << bash.seen;
        EXPECT_TRUE(bash.wait_for("\nNOCLOBBER-OFF")) << bash.seen;
        bash.seen.clear();
        bash.send("fg\n");
        ASSERT_TRUE(bash.wait_for("kaz")) << bash.seen;  // bash names the job it resumes
        usleep(100000);
        bash.send("n");
    } else {
        bash.send("n");  // the question took no answer from the suspend key and still waits
        EXPECT_TRUE(bash.wait_for("N\r\n")) << bash.seen;
    }
    bash.send("echo \"DONE:$PWD\"\n");
    ASSERT_TRUE(bash.wait_for("DONE:" + f.c)) << bash.seen;
    for (int i = 0; i < 100 && !list_names(tmp).empty(); ++i) usleep(10000);
    EXPECT_TRUE(list_names(tmp).empty());
    bash.seen.clear();
    bash.send("jobs; echo \"JOBS:$-\"\n");
    ASSERT_TRUE(bash.wait_for("JOBS:")) << bash.seen;
    EXPECT_EQ(bash.seen.find("Stopped"), std::string::npos) << bash.seen;
    bash.send("exit\n");
    bash.finish();
}

// One process a jump: bash starts kaz-shell and nothing else, and kaz-shell
// starts nothing. Counted by strace where it is installed.
TEST(ShellFunction, a_jump_in_bash_starts_one_process)
{
    if (shell_output("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Games"});
    make_dirs(f.base.path, {"tmp"});
    const std::string trace = f.base.path + "/trace", script = f.base.path + "/jump.sh";
    write_file(script, "export HOME='" + f.home + "' KAZ_DRIVES='C=" + f.c + "' TMPDIR='" + f.base.path +
                           "/tmp'\ncd '" + f.c + "'\neval \"$('" + KAZ_SHELL_BINARY +
                           "' init bash)\"\nkaz -m > /dev/null\nkaz games\necho \"$PWD\"\n");
    // LeakSanitizer cannot work under a tracer; the sanitizer build turns it off here.
    std::string out = shell_output("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e "
                                   "trace=execve,clone,clone3,fork,vfork -o '" + trace + "' bash '" + script + "'");
    EXPECT_EQ(out, f.c + "/Games\n");
    // The lines after the -m run: every process start of the jump.
    std::string lines = read_file(trace);
    std::size_t jump = lines.find("\"jump\"", lines.find("\"-m\""));
    ASSERT_NE(jump, std::string::npos) << lines;
    std::size_t from = lines.rfind('\n', lines.rfind("execve(", jump));
    std::string after = lines.substr(from + 1);
    std::vector<std::string> started;
    for (std::size_t at = after.find("execve(\""); at != std::string::npos; at = after.find("execve(\"", at + 1))
        started.push_back(after.substr(at + 8, after.find('"', at + 8) - at - 8));
    ASSERT_EQ(started.size(), 1u) << after;
    EXPECT_EQ(started[0], KAZ_SHELL_BINARY);
}

// ---- The picking function and completion, in real shells on a terminal --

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
};

TEST_F(Picking, in_fzf_enter_jumps_to_the_line_chosen_and_esc_stays)
{
    if (shell_output("command -v fzf").empty()) GTEST_SKIP() << "fzf is not installed";
    auto shell = bash("/usr/bin:/bin");
    shell->seen.clear();
    shell->send("kazi doc\n");
    ASSERT_TRUE(shell->wait_for("3/3")) << shell->seen;
    settle(*shell, 300);
    shell->send("\x1b[B");  // down to the second
    settle(*shell, 200);
    shell->send("\r");
    EXPECT_TRUE(at(*shell, doc[1], 0)) << shell->seen;

    shell->seen.clear();
    shell->send("kazi doc\n");
    ASSERT_TRUE(shell->wait_for("3/3")) << shell->seen;
    settle(*shell, 300);
    shell->send("\x1b");
    settle(*shell, 300);
    EXPECT_TRUE(at(*shell, doc[1], 130)) << shell->seen;

    // What is typed narrows the lines; Ctrl-C leaves as Esc does. The query
    // is an exact term: a fuzzy "old" can also match the letters of the
    // fixture's random folder name and keep every line.
    shell->seen.clear();
    shell->send("kazi doc\n");
    ASSERT_TRUE(shell->wait_for("3/3")) << shell->seen;
    settle(*shell, 300);
    shell->send("'/Old/");
    ASSERT_TRUE(shell->wait_for("1/3")) << shell->seen;
    shell->send("\r");
    EXPECT_TRUE(at(*shell, f.c + "/Old/Docs", 0)) << shell->seen;
    shell->seen.clear();
    shell->send("kazi doc\n");
    ASSERT_TRUE(shell->wait_for("3/3")) << shell->seen;
    settle(*shell, 300);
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

// Tab on a real command line: the candidates' names, never the shell's file
// names (which made "Docu" into "Documents/", a text matching inside it).
TEST(Completion, tab_in_bash_offers_the_list_s_names_not_file_names)
{
    DriveFixture f;
    make_dirs(f.c, {"Documents/Work", "Games"});
    make_dirs(f.base.path, {"tmp"});
    run_kaz(f, {"-m"});
    PtyProcess bash({"--norc", "--noprofile", "-i"}, interactive_env(f), f.c, "/bin/bash");
    bash.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; echo READY\n");
    ASSERT_TRUE(bash.wait_for("\nREADY")) << bash.seen;
    bash.send("kaz Docu\t");
    ASSERT_TRUE(bash.wait_for("kaz Documents ")) << bash.seen;
    EXPECT_EQ(bash.seen.find("Documents/"), std::string::npos) << bash.seen;
    bash.send("\r");
    bash.send("echo \"AT:$PWD\"\n");
    EXPECT_TRUE(bash.wait_for("AT:" + f.c + "/Documents\r")) << bash.seen;
    bash.send("exit\n");
    bash.finish();
}

TEST(Completion, tab_in_zsh_offers_the_candidates_with_their_paths_best_first)
{
    if (shell_output("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Documents", "Work/docs", "Old/docs"});
    run_kaz(f, {"-m"});
    auto env = interactive_env(f);
    env["TERM"] = "xterm";
    PtyProcess zsh({"-f", "-i"}, env, f.c, "/usr/bin/zsh");
    // Loaded before compinit: the completion is registered at the next prompt.
    zsh.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init zsh)\"; autoload -Uz compinit; compinit -u\n");
    zsh.send("echo READY\n");
    ASSERT_TRUE(zsh.wait_for("READY\r\n")) << zsh.seen;
    zsh.seen.clear();
    ASSERT_TRUE(zsh.wait_for("$ ")) << zsh.seen;
    zsh.send("kaz Docu\t");
    ASSERT_TRUE(zsh.wait_for("kaz Documents\x1b[1m \x1b[0m")) << zsh.seen;  // zsh's space, to be removed by a /
    EXPECT_EQ(zsh.seen.find("Documents/"), std::string::npos) << zsh.seen;
    zsh.send("\x15");  // the line erased
    const std::string best = run_process(KAZ_SHELL_BINARY, {"list", "--complete", "docs"}, f.env).out;
    const std::string first = best.substr(0, best.find('\t'));
    zsh.seen.clear();
    zsh.send("kaz docs\t");
    // The best goes on the line; the list shows every word with its path.
    EXPECT_TRUE(zsh.wait_for("kaz " + first)) << zsh.seen;
    EXPECT_TRUE(zsh.wait_for("/Old/docs  -- " + f.c + "/Old/docs")) << zsh.seen;
    EXPECT_TRUE(zsh.wait_for("/Work/docs  -- " + f.c + "/Work/docs")) << zsh.seen;
    zsh.seen.clear();
    zsh.send("\x03");  // leaves the menu and the line
    ASSERT_TRUE(zsh.wait_for("$ ")) << zsh.seen;
    zsh.send("exit\n");
    EXPECT_NE(zsh.finish(), -1000);  // ended (with the status of the Ctrl-C)
}

// Tab in xonsh's own line editor: the list's names, never file names, and a
// name that xonsh would read as more than text ($NAME expands even inside
// quotes there) goes on the line as a Python string.
TEST(Xonsh, tab_offers_the_list_s_names_and_quotes_what_xonsh_would_expand)
{
    if (shell_output("command -v xonsh").empty()) GTEST_SKIP() << "xonsh is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Documents/Work", "Games", "cost$HOME"});
    make_dirs(f.base.path, {"tmp"});
    // Read through subprocess: xonsh's $() can come back empty on a loaded machine.
    write_file(f.home + "/.xonshrc", std::string("import subprocess\n"
                                                 "execx(subprocess.run(['") + KAZ_SHELL_BINARY +
                                         "', 'init', 'xonsh'], stdout=subprocess.PIPE, text=True).stdout)\n"
                                         "$PROMPT = 'READY> '\n$RIGHT_PROMPT = ''\n$TITLE = ''\n"
                                         "$COLOR_INPUT = False\n");
    run_kaz(f, {"-m"});
    auto env = interactive_env(f);
    env["TERM"] = "xterm";
    PtyProcess xonsh({"-i"}, env, f.c, shell_output("command -v xonsh | tr -d '\\n'"));
    xonsh.answer_cursor_queries = true;
    // What the screen shows, without the line editor's cursor moves and colours.
    const auto shows = [&xonsh](const std::string& text, int timeout_ms = 5000) {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            std::string plain;
            for (std::size_t i = 0; i < xonsh.seen.size(); ++i) {
                if (xonsh.seen[i] != '\x1b') {
                    plain += xonsh.seen[i];
                    continue;
                }
                if (i + 1 < xonsh.seen.size() && xonsh.seen[i + 1] == '[')
                    for (i += 2; i < xonsh.seen.size() && !std::isalpha(static_cast<unsigned char>(xonsh.seen[i])); ++i) {}
            }
            if (plain.find(text) != std::string::npos) return true;
            xonsh.wait_for("\x01", 20);  // reads what has come meanwhile
        }
        return false;
    };
    struct Case {
        const char* typed;
        std::string on_the_line;
        std::string lands_in;
    } cases[] = {
        {"kaz Docu\t", "kaz Documents", f.c + "/Documents"},
        {"kaz cost\t", "kaz @('cost$HOME')", f.c + "/cost$HOME"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(shows("READY>", 20000)) << xonsh.seen;  // xonsh starts slowly on a loaded machine
        xonsh.seen.clear();
        xonsh.send(c.typed);
        EXPECT_TRUE(shows(c.on_the_line)) << c.typed << xonsh.seen;
        EXPECT_EQ(xonsh.seen.find("Documents/"), std::string::npos) << xonsh.seen;
        // A key typed closes the completion menu; Enter then runs the line.
        xonsh.send("; print('AT:' + $PWD + ':'); cd " + f.c + "\r");
        EXPECT_TRUE(xonsh.wait_for("AT:" + c.lands_in + ":")) << c.typed << xonsh.seen;
    }
    xonsh.send("exit\r");
    xonsh.finish();
}

// elvish's own start-up line in its interactive shell: the functions reach
// the shell's namespace, and Tab completes from the list.
TEST(Elvish, the_functions_load_from_rc_elv_and_jump_help_and_complete)
{
    if (shell_output("command -v elvish").empty()) GTEST_SKIP() << "elvish is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Games/Id"});
    make_dirs(f.home, {".config/elvish"});
    write_file(f.home + "/.config/elvish/rc.elv", std::string("eval ('") + KAZ_SHELL_BINARY +
                                                      "' init elvish | slurp)\n"
                                                      "set edit:prompt = { put 'READY> ' }\n"
                                                      "set edit:rprompt = { }\n");
    run_kaz(f, {"-m"});
    PtyProcess elvish({}, interactive_env(f), f.c, shell_output("command -v elvish | tr -d '\\n'"));
    auto type = [&](const std::string& line) {
        EXPECT_TRUE(elvish.wait_for("READY> ")) << elvish.seen;
        elvish.seen.clear();
        elvish.send(line);
    };
    type("kaz games; echo 'AT:'$pwd':'\r");
    EXPECT_TRUE(elvish.wait_for("AT:" + f.c + "/Games:")) << elvish.seen;
    type("kaz --version\r");
    EXPECT_TRUE(elvish.wait_for("kaz " KAZ_VERSION "\r\n")) << elvish.seen;
    // elvish keeps the words that begin like the text (its own matcher).
    type("cd ..; kaz I\t");
    EXPECT_TRUE(elvish.wait_for("\x1b[19Cd")) << elvish.seen;  // the rest of the name, where the cursor is
    elvish.send("\r");
    type("echo 'AT:'$pwd':'\r");
    EXPECT_TRUE(elvish.wait_for("AT:" + f.c + "/Games/Id:")) << elvish.seen;
    type("exit\r");
    elvish.finish();
}

}  // namespace
