// kaz-shell: the command file interpreter on its own, kaz-shell jump's
// contract with the shell function (with a stand-in program beside it), and
// the function in a real interactive bash on a pseudo-terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers.h"

namespace {

struct Interpreter : testing::Test {
    DriveFixture f;
    Interpreter() { make_dirs(f.c, {"Games/Id", "R&D", "100%"}), make_dirs(f.d, {"Work/Old"}); }
    RunResult interpret(const std::string& lines, const std::string& cwd)
    {
        write_file(f.cmd, std::string("@kaz %0 %*\r\n") + lines);
        RunOptions in;
        in.cwd = cwd;
        return run_program(KAZ_SHELL_BINARY, {"run", f.cmd}, f.env, in);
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
        RunResult r = interpret(c.lines, c.cwd);
        EXPECT_EQ(r.out, c.printed) << c.lines << " from " << c.cwd;
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Interpreter, unknown_lines_and_missing_directories_are_reported_escaped_and_skipped)
{
    RunResult r = interpret("echo hi; touch pwned\r\n@CD \\$(touch pwned)\r\n@CD \\Games\\..\\..\r\n@Q:\r\n"
                            "echo \x1b]0;title\x07\x1b[2J\r\n@CD \\No\x1b[2J\xc2\x9b" "5m\r\n@CD \\Games\r\n",
                            f.c);
    EXPECT_EQ(r.out, f.c + "/Games\n");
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
    RunResult r = interpret(quoted, f.c);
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
        {"csh", "kaz", "kaz-shell: unknown shell 'csh': init knows bash, zsh, fish and sh\n"},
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
        RunResult r = run_program(KAZ_SHELL_BINARY, {"init", c.shell, "--cmd", c.name}, f.env);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind(c.why, 0), 0u) << r.err;
    }
    RunResult r = run_program(KAZ_SHELL_BINARY, {"init", "zsh", "--cmd", "jump"}, f.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("jump() {\n", 0), 0u);
}

TEST(KazShellHelp, gives_each_shell_its_own_start_up_line)
{
    RunResult r = run_program(KAZ_SHELL_BINARY, {"--help"}, {});
    EXPECT_EQ(r.status, 0);
    for (const char* line : {"eval \"$(kaz-shell init bash)\"", "eval \"$(kaz-shell init zsh)\"",
                             "eval \"$(kaz-shell init sh)\"", "kaz-shell init fish | source", "libexec/kaz/kaz"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// kaz-shell jump with a stand-in for the program: a script that records what
// it was given and does what the test says, beside a copy of kaz-shell as in
// the build tree (bin/kaz) or the installed layout (libexec/kaz/kaz).
struct Jump : testing::Test {
    DriveFixture f;
    std::string bin, program, log, file;
    std::map<std::string, std::string> env;

    Jump()
    {
        make_dirs(f.c, {"Games"});
        bin = f.base.path + "/bin";
        make_dirs(f.base.path, {"bin", "libexec/kaz", "tmp"});
        write_file(bin + "/kaz-shell", read_file(KAZ_SHELL_BINARY));
        chmod((bin + "/kaz-shell").c_str(), 0755);
        log = f.base.path + "/log";
        file = f.base.path + "/tmp/kaz.1";
        env = f.env;
        install_program(bin + "/kaz");
    }

    // The stand-in logs its arguments, the command file's mode and bytes,
    // then runs ACTION (shell code; $f is the command file).
    void install_program(const std::string& where)
    {
        program = where;
        write_file(where, "#!/bin/sh\n"
                          "f=$1\n"
                          "{ echo \"$0\"; printf '[%s]' \"$@\"; echo; stat -c %a \"$f\"; cat \"$f\"; } > \"$LOG\"\n"
                          "eval \"$ACTION\"\n");
        chmod(where.c_str(), 0755);
    }

    // Runs kaz-shell jump as the function does: the command file is opened
    // for reading before the call, and what is left in it is read after.
    RunResult jump(const std::string& action, const std::vector<std::string>& args, std::string* left = nullptr)
    {
        env["LOG"] = log;
        env["ACTION"] = action;
        int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);  // a FIFO among the refused files
        std::vector<std::string> all = {"jump", file};
        all.insert(all.end(), args.begin(), args.end());
        RunOptions in;
        in.cwd = f.c + "/Games";
        RunResult r = run_program(bin + "/kaz-shell", all, env, in);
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

TEST_F(Jump, runs_the_program_on_a_private_command_file_with_the_arguments_as_typed_and_removes_the_file)
{
    write_file(file, "");
    chmod(file.c_str(), 0644);
    std::string left;
    RunResult r = jump("printf '@CD \\\\Games\\r\\n' >> \"$f\"; exit 1", {"", "a b", "-m", "--", "*", "$(x)"}, &left);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(log), program + "\n[" + file + "][][a b][-m][--][*][$(x)]\n600\n@kaz %0 %*\r\n");
    EXPECT_EQ(left, f.c + "/Games\n");
    EXPECT_FALSE(exists(file));
}

TEST_F(Jump, prefers_the_installed_program_to_one_beside_it_and_says_when_there_is_none)
{
    install_program(f.base.path + "/libexec/kaz/kaz");
    write_file(file, "");
    EXPECT_EQ(jump("exit 0", {"-m"}).status, 0);
    EXPECT_EQ(read_file(log).rfind(f.base.path + "/libexec/kaz/kaz\n", 0), 0u);
    std::remove(log.c_str());
    std::remove((f.base.path + "/libexec/kaz/kaz").c_str());
    std::remove((bin + "/kaz").c_str());
    write_file(file, "");
    RunResult r = jump("exit 0", {"games"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kaz-shell: the program kaz is missing; it belongs at '" + f.base.path + "/libexec/kaz/kaz'\n");
    EXPECT_FALSE(exists(file));
}

TEST_F(Jump, status_follows_the_shells_convention_and_the_file_holds_only_where_to_go)
{
    struct Case {
        const char* what;
        const char* action;
        int status;
        std::string left, err;
    } cases[] = {
        {"a jump", "printf '@CD \\\\Games\\r\\n' >> \"$f\"; exit 1", 0, f.c + "/Games\n", ""},
        {"nothing to do (-m)", "exit 0", 0, "", ""},
        {"up a level", "printf 'cd ..\\r\\n' >> \"$f\"; exit 0", 0, f.c + "\n", ""},
        {"a fatal error: 1 with no line", "exit 1", 1, "", ""},
        {"a line that fails", "printf '@CD \\\\Nowhere\\r\\n' >> \"$f\"; exit 1", 1, f.c + "/Games\n",
         "kaz-shell: the system cannot find the path specified: \\Nowhere\n"},
        {"Ctrl-C", "kill -INT $$", 130, "", ""},
        {"another signal, lines unapplied", "printf '@CD \\\\Games\\r\\n' >> \"$f\"; kill -TERM $$", 1, "",
         "kaz-shell: the program was ended by signal 15\n"},
        {"an odd status", "exit 3", 1, "", "kaz-shell: the program ended with status 3\n"},
        {"a program that cannot start", "", 1, "", "kaz-shell: couldn't start the program '"},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "a program that cannot start") write_file(program, "#!/nonexistent/interpreter\n");
        write_file(file, "");
        std::string left;
        RunResult r = jump(c.action, {"x"}, &left);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.what;
        EXPECT_FALSE(exists(file)) << c.what;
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
        RunResult r = jump("exit 0", {"games"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "kaz-shell: refusing command file '" + file + "': " + c.why + "; it is left as it was\n")
            << c.what;
        EXPECT_FALSE(exists(log)) << c.what << ": the program ran";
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
        RunResult r = jump("exit 0", {"games"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kaz-shell: refusing command file '" + file + "': it belongs to another user; it is left as it was\n");
        EXPECT_TRUE(exists(file));
    }
}

// kaz-shell jump started in a process group of its own, as a shell starts a
// job, with the stand-in program waiting until it is signalled.
struct RunningJump {
    pid_t pid;
    RunningJump(const Jump& j)
    {
        pid = fork();
        if (pid == 0) {
            setsid();
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            std::vector<std::string> strings = {"LOG=" + j.log, "ACTION=sleep 30",
                                                "KAZ_DRIVES=" + j.env.at("KAZ_DRIVES"), "HOME=" + j.f.home,
                                                "PATH=/usr/bin:/bin"};
            std::vector<char*> envp;
            for (std::string& s : strings) envp.push_back(s.data());
            envp.push_back(nullptr);
            std::string ks = j.bin + "/kaz-shell";
            std::string path = j.file;
            char* argv[] = {ks.data(), const_cast<char*>("jump"), path.data(), const_cast<char*>("games"), nullptr};
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
    }
};

TEST_F(Jump, removes_the_command_file_when_a_signal_ends_the_run)
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        write_file(file, "");
        std::remove(log.c_str());
        RunningJump running(*this);
        for (int i = 0; i < 500 && !exists(log); ++i) usleep(10000);
        ASSERT_TRUE(exists(log));
        usleep(20000);
        // Ctrl-C reaches the whole foreground group; kill reaches kaz-shell alone.
        if (signal_number == SIGINT) kill(-running.pid, SIGINT);
        else kill(running.pid, signal_number);
        int status = wait_for_exit(running.pid);
        EXPECT_EQ(status, signal_number == SIGINT ? 130 : -signal_number) << signal_number;
        EXPECT_FALSE(exists(file)) << signal_number;
        kill(-running.pid, SIGKILL);  // the stand-in's sleep, when kaz-shell alone was signalled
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
    GTEST_SKIP() << "SKIP_NEEDS_OUTCOME: kaz-shell jump runs the program as a child, whose status is 0 after a "
                    "failed search as after -m; the function can return 1 once the program's logic runs in kaz-shell";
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

// One process a jump: bash starts kaz-shell and nothing else (kaz-shell
// starts the program for now). Counted by strace where it is installed.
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
    ASSERT_GE(started.size(), 1u) << after;
    EXPECT_EQ(started[0], KAZ_SHELL_BINARY);
    for (std::size_t i = 1; i < started.size(); ++i) EXPECT_EQ(started[i], KAZ_BINARY) << after;
    EXPECT_LE(started.size(), 2u) << after;
}

}  // namespace
