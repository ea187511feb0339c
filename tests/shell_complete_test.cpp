// Tab on a real command line in bash, zsh and xonsh: the list's names,
// never the shell's file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <termios.h>

#include "helpers.h"

namespace {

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
    // Loaded before compinit: the completion is registered at the next
    // prompt, and again after a compinit that forgot it.
    zsh.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' init zsh)\"; autoload -Uz compinit; compinit -u\n");
    zsh.send("echo READY-$((6 * 7))\n");
    ASSERT_TRUE(zsh.wait_for("READY-42\r\n")) << zsh.seen;
    zsh.send("compinit -u; echo AGAIN-$((6 * 7))\n");
    ASSERT_TRUE(zsh.wait_for("AGAIN-42\r\n")) << zsh.seen;
    // Typed now, read after the prompt, and so after its registration.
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
    // A key of no menu's leaves the menu and runs: the line is erased. The
    // shell's answer to the next line, which the line itself does not show,
    // says that it got there.
    zsh.send("\x15");
    zsh.send("echo END-$((6 * 7))\n");
    EXPECT_TRUE(zsh.wait_for("END-42\r\n")) << zsh.seen;
    zsh.send("exit\n");
    EXPECT_EQ(zsh.finish(), 0);
}

// A function named cd completes directories as the shell's cd does, a new
// one the list does not hold among them, besides the list's names.
TEST(Completion, a_function_named_cd_completes_directories_too_in_bash_and_zsh)
{
    DriveFixture f;
    make_dirs(f.c, {"Games"});
    make_dirs(f.base.path, {"tmp"});
    run_kaz(f, {"-m"});
    make_dirs(f.c, {"Fresh"});
    struct Shell {
        std::string program, args, load, completed;
    } shells[] = {
        {"/bin/bash", "--norc --noprofile -i", "init bash --cmd cd)\"", "cd Fresh/"},
        // zsh shows the slash it may take back in bold.
        {"/usr/bin/zsh", "-f -i", "init zsh --cmd cd)\"; autoload -Uz compinit; compinit -u", "cd Fresh\x1b[1m/"},
    };
    for (const Shell& shell : shells) {
        if (!exists(shell.program)) continue;
        auto env = interactive_env(f);
        env["TERM"] = "xterm";
        std::vector<std::string> args;
        for (std::size_t at = 0, end; at < shell.args.size(); at = end + 1) {
            end = std::min(shell.args.find(' ', at), shell.args.size());
            args.push_back(shell.args.substr(at, end - at));
        }
        PtyProcess sh(args, env, f.c, shell.program);
        sh.send(std::string("eval \"$('") + KAZ_SHELL_BINARY + "' " + shell.load + "\necho READY\n");
        ASSERT_TRUE(sh.wait_for("READY\r\n")) << sh.seen;
        ASSERT_TRUE(sh.wait_for("$ ")) << sh.seen;
        sh.send("cd Fre\t");
        EXPECT_TRUE(sh.wait_for(shell.completed)) << shell.program << "\n" << sh.seen;
        sh.send("\r");
        sh.send("echo \"AT:$PWD\"\n");
        EXPECT_TRUE(sh.wait_for("AT:" + f.c + "/Fresh\r")) << shell.program << "\n" << sh.seen;
        sh.send("exit\n");
        sh.finish();
    }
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
    // Read through subprocess: an interactive xonsh's $() can come back
    // empty on a heavily loaded machine (20 shells at once on 15 cores),
    // whatever the program; install.sh runs the README's own line.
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
        std::string on_the_line;  // the word put there; where the line leads proves it is on the line
        std::string lands_in;
    } cases[] = {
        {"kaz Docu", "Documents", f.c + "/Documents"},
        {"kaz cost", "@('cost$HOME')", f.c + "/cost$HOME"},
    };
    // Keys typed before the line editor reads them reach it as text typed
    // ahead, whose Tab it may never complete: the keys wait until the editor
    // has the terminal, which it reads key by key, without the terminal's
    // own echo.
    const auto editor_reads = [&xonsh] {
        struct termios mode;
        return tcgetattr(xonsh.slave, &mode) == 0 && !(mode.c_lflag & (ICANON | ECHO));
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(shows("READY>", 20000)) << xonsh.seen;  // xonsh starts slowly on a loaded machine
        for (int waited = 0; !editor_reads() && waited < 20000; waited += 20) xonsh.wait_for("\x01", 20);
        ASSERT_TRUE(editor_reads()) << xonsh.seen;
        xonsh.seen.clear();
        xonsh.send(c.typed);
        // Tab once the editor has drawn the text and gone quiet: a Tab that
        // comes while it draws the line anew may be lost.
        std::size_t before = 0;
        for (int waited = 0, quiet = 0; quiet < 300 && waited < 20000; waited += 20) {
            xonsh.wait_for("\x01", 20);
            const bool drawn = xonsh.seen.find(c.typed) != std::string::npos;
            quiet = drawn && xonsh.seen.size() == before ? quiet + 20 : 0;
            before = xonsh.seen.size();
        }
        xonsh.send("\t");
        // On a loaded machine the editor now and then leaves the menu it
        // has made room for undrawn until something wakes it: a change of
        // the window's size (SIGWINCH), on which it draws the screen anew.
        bool shown = false;
        for (int tries = 0; !shown && tries < 4; ++tries) {
            shown = shows(c.on_the_line, 5000);
            if (!shown) kill(xonsh.pid, SIGWINCH);
        }
        EXPECT_TRUE(shown) << c.typed << xonsh.seen;
        EXPECT_EQ(xonsh.seen.find("Documents/"), std::string::npos) << xonsh.seen;
        // A key typed closes the completion menu; Enter then runs the line.
        xonsh.send("; print('AT:' + $PWD + ':'); cd " + f.c + "\r");
        const std::string landed = "AT:" + c.lands_in + ":";
        EXPECT_TRUE(xonsh.wait_for(landed)) << c.typed << xonsh.seen;
        // What the next case waits for comes after: the prompt drawn anew.
        xonsh.seen.erase(0, xonsh.seen.find(landed) == std::string::npos ? 0 : xonsh.seen.find(landed) + landed.size());
    }
    xonsh.send("exit\r");
    xonsh.finish();
}

}  // namespace
