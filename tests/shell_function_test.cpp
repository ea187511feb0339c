// The function in real interactive shells on a pseudo-terminal: the
// question and its keys in bash, one process a jump, elvish's start-up line,
// nushell's set-up as the README gives it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <unistd.h>

#include "helpers.h"

namespace {

// The commands the README gives for a shell, in its order: the start-up
// line, then the line that puts the build in ~/.local on PATH.
std::vector<std::string> readme_commands(const std::string& shell)
{
    std::vector<std::string> commands;
    std::ifstream readme(KAZ_SOURCE_DIR "/README.md");
    const std::regex given("^    " + shell + ": +(.+)$");
    std::smatch found;
    for (std::string line; std::getline(readme, line);)
        if (std::regex_match(line, found, given)) commands.push_back(found[1]);
    return commands;
}

// A home as the README leaves it for the build in ~/.local: ~/.local/bin
// holds kaz-shell (this build's, through a link), and the shell's commands
// have run in the order a user follows, its PATH line first, each in the
// shell given (sh, or nu for nushell's own), from the home.
void follow_the_readme(const DriveFixture& f, const std::string& shell, const std::string& in)
{
    const std::string kaz_shell = KAZ_SHELL_BINARY;
    make_dirs(f.home, {".local"});
    ASSERT_EQ(symlink(kaz_shell.substr(0, kaz_shell.rfind('/')).c_str(), (f.home + "/.local/bin").c_str()), 0);
    const std::vector<std::string> commands = readme_commands(shell);
    ASSERT_EQ(commands.size(), 2u) << shell;
    RunOptions options;
    options.cwd = f.home;
    ProcessResult done = run_process(in, {"-c", commands[1] + "\n" + commands[0]}, f.env, options);
    ASSERT_EQ(done.status, 0) << commands[1] << "\n" << commands[0] << "\n" << done.err;
}

// An interactive bash on a terminal with the functions loaded, noclobber
// off and drive C's list compiled.
struct ShellFunction : testing::Test {
    DriveFixture f;
    PtyProcess bash{{"--norc", "--noprofile", "-i"}, interactive_env(f), f.c, "/bin/bash"};
    void SetUp() override
    {
        make_dirs(f.base.path, {"tmp"});
        bash.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init bash)\"; kaz -m; set +C; echo READY\n");
        ASSERT_TRUE(bash.wait_for("\nREADY")) << bash.seen;
    }
};

TEST_F(ShellFunction, a_failed_search_in_bash_asks_and_y_recompiles_and_moves_the_shell)
{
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

TEST_F(ShellFunction, n_at_the_question_in_bash_is_a_failure)
{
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
TEST_F(ShellFunction, ctrl_z_at_the_question_in_bash_leaves_the_shell_sound)
{
    const std::string tmp = f.base.path + "/tmp";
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
TEST(OneProcess, a_jump_in_bash_starts_one_process)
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

// elvish's own start-up line in its interactive shell, as the README's
// commands add it in a new home: the functions reach the shell's
// namespace, and Tab completes from the list.
TEST(Elvish, the_readme_s_lines_load_the_functions_that_jump_help_and_complete)
{
    if (shell_output("command -v elvish").empty()) GTEST_SKIP() << "elvish is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Games/Id", "Bj\xc3\xb6rk"});  // Björk
    follow_the_readme(f, "elvish", "/bin/sh");
    const std::string rc = f.home + "/.config/elvish/rc.elv";
    write_file(rc, read_file(rc) + "set edit:prompt = { put 'READY> ' }\nset edit:rprompt = { }\n");
    run_kaz(f, {"-m"});
    auto env = interactive_env(f);
    env["LC_ALL"] = "C.UTF-8";  // names are UTF-8: ö matches Ö
    PtyProcess elvish({}, env, f.c, shell_output("command -v elvish | tr -d '\\n'"));
    auto type = [&](const std::string& line) {
        EXPECT_TRUE(elvish.wait_for("READY> ")) << elvish.seen;
        elvish.seen.clear();
        elvish.send(line);
    };
    type("kaz games; echo 'AT:'$pwd':'\r");
    EXPECT_TRUE(elvish.wait_for("AT:" + f.c + "/Games:")) << elvish.seen;
    type("kaz --version\r");
    EXPECT_TRUE(elvish.wait_for("kaz " KAZ_VERSION "\r\n")) << elvish.seen;
    // A word that begins like the text goes on the line at once.
    type("cd ..; kaz I\t");
    EXPECT_TRUE(elvish.wait_for("\x1b[19Cd")) << elvish.seen;  // the rest of the name, where the cursor is
    elvish.send("\r");
    type("echo 'AT:'$pwd':'\r");
    EXPECT_TRUE(elvish.wait_for("AT:" + f.c + "/Games/Id:")) << elvish.seen;
    // Whatever the case typed, as in the other shells: the list's words for
    // the text, not only those that begin with it as typed. The first Enter
    // takes the word, the second runs the line.
    type("kaz bj\xc3\xb6\t");
    EXPECT_TRUE(elvish.wait_for("Bj\xc3\xb6rk  " + f.c + "/Bj\xc3\xb6rk")) << elvish.seen;  // the word and its path
    elvish.send("\r\r");
    type("echo 'AT:'$pwd':'\r");
    EXPECT_TRUE(elvish.wait_for("AT:" + f.c + "/Bj\xc3\xb6rk:")) << elvish.seen;
    type("exit\r");
    elvish.finish();
}

// The README's nushell lines, followed as they stand in a new home (no
// XDG_CONFIG_HOME, no config folder yet): its PATH line and its one command,
// in nu. Then an interactive nushell jumps, answers the question, completes
// from the list and stays after Ctrl-C, leaving nothing in TMPDIR.
TEST(Nushell, the_readme_s_lines_load_the_commands_that_jump_ask_complete_and_stop)
{
    const std::string nu = shell_output("command -v nu | tr -d '\\n'");
    if (nu.empty()) GTEST_SKIP() << "nu is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Games/Id", "My Docs"});
    make_dirs(f.base.path, {"tmp"});
    run_kaz(f, {"-m"});
    follow_the_readme(f, "nushell", nu);
    const std::string config = f.home + "/.config/nushell/config.nu";
    write_file(config, read_file(config) +
                           "$env.config.show_banner = false\n"
                           "$env.config.use_ansi_coloring = false\n"
                           "$env.PROMPT_COMMAND = {|| 'READY> ' }\n"
                           "$env.PROMPT_COMMAND_RIGHT = ''\n"
                           "$env.PROMPT_INDICATOR = ''\n");
    auto env = interactive_env(f);

    PtyProcess shell({}, env, f.c, nu);
    shell.answer_cursor_queries = true;
    // nushell asks the terminal where its cursor is before it paints the
    // line and drops the keys that come meanwhile: a line is typed again
    // until nushell shows it whole, and only then entered with key.
    const auto type = [&](const std::string& text, const std::string& key = "\r") {
        for (int tries = 0; tries < 5; ++tries) {
            if (!shell.wait_for("READY> ", 20000)) break;  // nu starts slowly on a loaded machine
            shell.seen.clear();
            shell.send(text);
            if (shell.wait_for(text, 2000)) {
                shell.seen.clear();
                shell.send(key);
                return true;
            }
            shell.send("\x03");  // the line is emptied, a new prompt comes
        }
        ADD_FAILURE() << "never shown whole: " << text << "\n" << shell.seen;
        return false;
    };
    ASSERT_TRUE(type("kaz games; print $'AT:($env.PWD):'"));
    EXPECT_TRUE(shell.wait_for("AT:" + f.c + "/Games:")) << shell.seen;
    type("kaz --version");
    EXPECT_TRUE(shell.wait_for("kaz " KAZ_VERSION)) << shell.seen;
    // The question: y recompiles and moves.
    make_dirs(f.c, {"NEW"});
    type("kaz new");
    EXPECT_TRUE(shell.wait_for("KAZ: recompile and retry [Y/n]: ")) << shell.seen;
    shell.send("y");
    type("print $'AT:($env.PWD):'");
    EXPECT_TRUE(shell.wait_for("AT:" + f.c + "/NEW:")) << shell.seen;
    // Tab puts the word on the line quoted, and Enter goes there.
    type("kaz doc", "\t");
    EXPECT_TRUE(shell.wait_for("'My Docs'")) << shell.seen;
    shell.send("\r");
    type("print $'AT:($env.PWD):'");
    EXPECT_TRUE(shell.wait_for("AT:" + f.c + "/My Docs:")) << shell.seen;
    // Ctrl-C at the question: the shell stays, nushell reports the
    // interrupted program, and nothing is left in TMPDIR.
    type("kaz zzz");
    EXPECT_TRUE(shell.wait_for("[Y/n]: ")) << shell.seen;
    shell.send("\x03");
    EXPECT_TRUE(shell.wait_for("terminated by SIGINT")) << shell.seen;
    type("print $'AFTER:($env.PWD):($env.LAST_EXIT_CODE):'");
    EXPECT_TRUE(shell.wait_for("AFTER:" + f.c + "/My Docs:-2:")) << shell.seen;
    EXPECT_TRUE(list_names(f.base.path + "/tmp").empty());
    type("exit");
    shell.finish();
}

}  // namespace
