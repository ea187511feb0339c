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
TEST_F(Picker, fzf_ends_before_kaz_shell_whatever_signal_ends_it_and_soon_after_sigkill)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    make_dirs(f.c, {"docs", "Old/docs"});
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    // It says who it and kaz-shell are once it has its first line, so
    // kaz-shell has it in hand by then.
    stand_in_fzf("IFS= read -r first\necho $$ $PPID > '" + pid_file + ".new' && mv '" + pid_file + ".new' '" + pid_file +
                 "'\nexec sleep 1000\n");
    const std::string script = "\"$0\" pick - doc; echo \"ENDED $?\"; exec sleep 1000";
    struct Case {
        int signal_number;
        int status;  // as the shell reports it
    } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 130}, {SIGKILL, 128 + SIGKILL}};
    for (const Case& c : cases) {
        std::remove(pid_file.c_str());
        PtyProcess shell({"-c", script, KAZ_SHELL_BINARY}, env_with(bin + ":/usr/bin:/bin"), f.c, "/bin/sh");
        for (int waited = 0; !exists(pid_file); waited += 20) {
            ASSERT_LT(waited, 20000) << strsignal(c.signal_number) << shell.seen;
            shell.wait_for("\x01never\x01", 20);
        }
        int picker = 0, kaz_shell = 0;
        std::ifstream(pid_file) >> picker >> kaz_shell;
        ASSERT_EQ(kill(kaz_shell, c.signal_number), 0);
        EXPECT_TRUE(shell.wait_for("ENDED " + std::to_string(c.status), 20000)) << strsignal(c.signal_number) << shell.seen;
        int status = 0;
        if (c.signal_number != SIGKILL) {
            // Ended and waited for by kaz-shell: never this process's to wait for.
            EXPECT_EQ(waitpid(picker, &status, WNOHANG), -1) << strsignal(c.signal_number);
            EXPECT_EQ(errno, ECHILD) << strsignal(c.signal_number);
        } else {
            pid_t ended = 0;
            for (int waited = 0; ended == 0 && waited < 20000; waited += 20) {
                ended = waitpid(picker, &status, WNOHANG);
                if (ended == 0) usleep(20000);
            }
            EXPECT_EQ(ended, picker) << "still running after kaz-shell was killed";
        }
        if (kill(picker, SIGKILL) == 0) waitpid(picker, nullptr, 0);
    }
}

}  // namespace
