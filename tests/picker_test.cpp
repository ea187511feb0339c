// kaz-shell pick as a process on a terminal: what the menu and fzf are
// shown, and the fzf it starts, which never outlives it. A stand-in fzf on
// PATH records what it is given, or waits until it is ended.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers.h"

namespace {

struct Picker : testing::Test {
    DriveFixture f;
    std::string bin, input, pid_file;
    Picker()
    {
        bin = f.base.path + "/bin";
        input = f.base.path + "/picker.input";
        pid_file = f.base.path + "/picker.pid";
        make_dirs(f.base.path, {"bin"});
    }
    // An executable fzf in bin running script.
    void stand_in_fzf(const std::string& script)
    {
        write_file(bin + "/fzf", "#!/bin/sh\n" + script);
        chmod((bin + "/fzf").c_str(), 0755);
    }
    std::map<std::string, std::string> env_with(const std::string& path) const
    {
        auto env = f.env;
        env["PATH"] = path;
        return env;
    }
};

// Bytes that begin no valid UTF-8 character are escaped, as controls are;
// valid characters are shown as they are.
TEST_F(Picker, names_that_are_not_utf_8_are_shown_escaped_in_the_menu_and_in_fzf)
{
    struct Name {
        std::string name, shown;
    } names[] = {
        {"doc\xff", "doc\\xff"},                       // a byte no character begins with
        {"doc\xc0\xaf", "doc\\xc0\\xaf"},              // an overlong "/"
        {"doc\xed\xa0\x80", "doc\\xed\\xa0\\x80"},     // a surrogate
        {"doc\xe2\x82", "doc\\xe2\\x82"},              // cut short
        {"doc\xc3\xa9", "doc\xc3\xa9"},                // é
        {"doc\xc2\x85", "doc\\xc2\\x85"},              // a control, as UTF-8 writes it
        {"doc\x1b", "doc\\x1b"},
    };
    for (const Name& n : names) make_dirs(f.c, {n.name});
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    // A line that leads off the drive is never shown: a jump would refuse it.
    write_file(f.c + "/dir.lst", read_file(f.c + "/dir.lst") + "\\..\\doc\r\n");

    // The menu, with no fzf on PATH.
    PtyProcess menu({"pick", "-", "doc"}, env_with(bin), f.c, KAZ_SHELL_BINARY);
    ASSERT_TRUE(menu.wait_for("KAZ: pick 1 to 7")) << menu.seen;
    for (const Name& n : names)
        EXPECT_NE(menu.seen.find("  " + f.c + "/" + n.shown + "\r\n"), std::string::npos) << n.shown << "\n" << menu.seen;
    menu.send("\x1b");
    EXPECT_EQ(menu.finish(), 130);

    // fzf, which is handed "INDEX<tab>PATH" lines.
    stand_in_fzf("cat > '" + input + "'\nexit 1\n");
    PtyProcess fzf({"pick", "-", "doc"}, env_with(bin + ":/usr/bin:/bin"), f.c, KAZ_SHELL_BINARY);
    EXPECT_EQ(fzf.finish(), 1);
    const std::string given = read_file(input);
    for (const Name& n : names) EXPECT_NE(given.find("\t" + f.c + "/" + n.shown + "\n"), std::string::npos) << n.shown << "\n" << given;
    EXPECT_EQ(given.find(".."), std::string::npos) << given;
}

// fzf is handed the candidates in the order of the rule in force: with
// KAZ_PREFER_EXACT=1 the directory whose own name is the text first.
TEST_F(Picker, fzf_is_given_the_exact_name_first_when_the_environment_prefers_it)
{
    make_dirs(f.c, {"Work/mydoc/units/mydoc4"});
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    stand_in_fzf("cat > '" + input + "'\nexit 1\n");
    for (const bool prefer : {false, true}) {
        auto env = env_with(bin + ":/usr/bin:/bin");
        if (prefer) env["KAZ_PREFER_EXACT"] = "1";
        PtyProcess fzf({"pick", "-", "mydoc"}, env, f.c, KAZ_SHELL_BINARY);
        EXPECT_EQ(fzf.finish(), 1);
        const std::string exact = f.c + "/Work/mydoc\n", other = f.c + "/Work/mydoc/units/mydoc4\n";
        EXPECT_EQ(read_file(input), prefer ? "0\t" + exact + "1\t" + other : "0\t" + other + "1\t" + exact);
    }
}

// kaz-shell runs as a shell function runs it: in the shell's session, which
// goes on after kaz-shell has ended. This process adopts what kaz-shell
// leaves behind, so a picker that outlived kaz-shell is its child then.
// Each stand-in fzf says who it and kaz-shell are once it has its first
// line, so kaz-shell has it in hand by then; then it waits to be ended,
// traps a signal and answers, or answers at once. A trap of the stand-in's
// that has run leaves a mark: it ended as fzf ends, having put the
// terminal back, not killed.
TEST_F(Picker, fzf_ends_before_kaz_shell_whatever_signal_ends_it_and_soon_after_sigkill)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    make_dirs(f.c, {"docs", "Old/docs"});
    // More candidates than a pipe holds (64 KiB), for a picker that stops reading.
    std::vector<std::string> many;
    for (int i = 0; i < 1500; ++i) many.push_back(formatted("Many/many%04d_a_name_long_enough_to_fill_a_pipe", i));
    make_dirs(f.c, many);
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    const std::string mark = f.base.path + "/trapped";
    const std::string says_who = "IFS= read -r first\necho $$ $PPID > '" + pid_file + ".new' && mv '" + pid_file +
                                 ".new' '" + pid_file + "'\n";
    const std::string waits = says_who + "exec sleep 1000\n";
    // The trap is set before the stand-in says who it is, and runs while it
    // waits for a job (not while it runs one).
    const auto traps = [&](const std::string& signal_name, const std::string& action) {
        return "trap 'kill $!; " + action + "' " + signal_name + "\n" + says_who + "sleep 1000 &\nwait $!\n";
    };
    const std::string answers = "printf '1\\tpicked\\n'; exit 0";
    // The candidate the stand-ins pick, the second, as the terminal shows the line printed for it.
    const auto second_of = [&](const std::string& text) {
        const std::string listed = run_process(KAZ_SHELL_BINARY, {"list", text}, f.env).out;
        const std::size_t begin = listed.find('\n') + 1;
        return listed.substr(begin, listed.find('\n', begin) - begin) + "\r\n";
    };
    const std::string second_doc = second_of("doc"), second_many = second_of("many");
    struct Case {
        const char* what;
        std::string text, fzf;
        int signal_number;   // sent to kaz-shell alone, 0 for none
        bool stop_picker;    // the picker is stopped (SIGSTOP) first
        int status;          // as the shell reports it
        std::string printed; // the directory kaz-shell printed, picked in the stand-in
        bool trapped;        // the stand-in's trap ended it
    } cases[] = {
        {"SIGTERM", "doc", waits, SIGTERM, false, 128 + SIGTERM, "", false},
        {"SIGHUP", "doc", waits, SIGHUP, false, 128 + SIGHUP, "", false},
        {"SIGINT", "doc", waits, SIGINT, false, 130, "", false},
#if KAZ_PARENT_DEATH_SIGNAL
        // Nothing kaz-shell does can outlive its SIGKILL: only a system with
        // a parent-death signal ends fzf then.
        {"SIGKILL", "doc", waits, SIGKILL, false, 128 + SIGKILL, "", false},
#endif
        // Passed on to fzf, which answers as its key would have it answer.
        {"SIGQUIT, answered", "doc", traps("QUIT", answers), SIGQUIT, false, 0, second_doc, false},
        // fzf is given the seconds it takes to put the terminal back.
        {"SIGTERM, a slow picker", "doc", traps("TERM", "sleep 0.5; : > '" + mark + "'; exit 143"), SIGTERM, false,
         128 + SIGTERM, "", true},
        // A stopped fzf is woken to end itself.
        {"SIGTERM, the picker stopped", "doc", traps("TERM", ": > '" + mark + "'; exit 143"), SIGTERM, true,
         128 + SIGTERM, "", true},
        // A picker that answers before it has read every candidate: the
        // write that finds it gone is no end of kaz-shell, which jumps.
        {"the picker gone before the candidates", "many", says_who + answers + "\n", 0, false, 0, second_many, false},
    };
    for (const Case& c : cases) {
        std::remove(pid_file.c_str());
        std::remove(mark.c_str());
        stand_in_fzf(c.fzf);
        const std::string script = "\"$0\" pick - \"$1\"; echo \"ENDED $?\"; exec sleep 1000";
        PtyProcess shell({"-c", script, KAZ_SHELL_BINARY, c.text}, env_with(bin + ":/usr/bin:/bin"), f.c, "/bin/sh");
        for (int waited = 0; !exists(pid_file); waited += 20) {
            ASSERT_LT(waited, 20000) << c.what << shell.seen;
            shell.wait_for("\x01never\x01", 20);
        }
        int picker = 0, kaz_shell = 0;
        std::ifstream(pid_file) >> picker >> kaz_shell;
        if (c.stop_picker) {
            ASSERT_EQ(kill(picker, SIGSTOP), 0);
        }
        if (c.signal_number != 0) {
            ASSERT_EQ(kill(kaz_shell, c.signal_number), 0);
        }
        EXPECT_TRUE(shell.wait_for(c.printed + "ENDED " + std::to_string(c.status), 20000)) << c.what << shell.seen;
        EXPECT_EQ(exists(mark), c.trapped) << c.what;
        int status = 0;
        if (c.signal_number != SIGKILL) {
            // Ended and waited for by kaz-shell: never this process's to wait for.
            EXPECT_EQ(waitpid(picker, &status, WNOHANG), -1) << c.what;
            EXPECT_EQ(errno, ECHILD) << c.what;
        } else {
            pid_t ended = 0;
            for (int waited = 0; ended == 0 && waited < 20000; waited += 20) {
                ended = waitpid(picker, &status, WNOHANG);
                if (ended == 0) usleep(20000);
            }
            EXPECT_EQ(ended, picker) << "still running after kaz-shell was killed";
        }
        if (kill(picker, SIGKILL) == 0) waitpid(picker, nullptr, 0);
        // The stand-in's own sleep, if its trap did not end it.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    }
}

}  // namespace
