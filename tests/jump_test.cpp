// Whole searches: in-process on temporary drives of the drive map's text,
// and through the real program where it is the process's own (a terminal,
// an unprivileged user, the locale of its environment).
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <sys/stat.h>

#include "cmdfile/lines.h"
#include "helpers.h"

namespace {

// Whole searches, run in-process on temporary drives.
struct Jump : testing::Test {
    DriveFixture f;
};

TEST_F(Jump, search_on_the_current_and_on_a_named_drive)
{
    make_dirs(f.c, {"GAMES"});
    make_dirs(f.d, {"WORK/GAMES", "WORK/DOOM"});
    InProcessResult r = run_in_process(f, {"games"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\n");
    // The named drive stays current, so "doom" reads D's list.
    r = run_in_process(f, {"d.games", "doom"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.appended(), "@D:\r\n@CD \\WORK\\GAMES\r\n@CD \\WORK\\DOOM\r\n");
    EXPECT_TRUE(exists(f.d + "/dir.lst"));
}

TEST_F(Jump, bare_drive_argument)
{
    make_dirs(f.d, {"ONLY"});
    run_in_process(f, {"-md", "d."});
    EXPECT_EQ(f.appended(), "@D:\r\n@CD \\ONLY\r\n");
    InProcessResult r = run_in_process(f, {"q.", ".."});
    EXPECT_EQ(r.out, "KAZ: drive Q is unavailable");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.appended(), "");
    r = run_in_process(f, {"q.games"});
    EXPECT_EQ(r.out, "KAZ: invalid drive specification (Q:)\n");
    // A drive named by a control character is shown escaped.
    EXPECT_EQ(run_in_process(f, {"\x1b."}).out, "KAZ: drive \\x1b is unavailable");
    EXPECT_EQ(run_in_process(f, {"\x01.games"}).out, "KAZ: invalid drive specification (\\x01:)\n");
}

TEST_F(Jump, a_stale_list_is_compiled_again_and_searched_with_the_text_as_typed)
{
    make_dirs(f.c, {"GAMES", "X/GAMES", "OLD"});
    run_in_process(f, {"-m"});
    rmdir((f.c + "/OLD").c_str());
    make_dirs(f.c, {"NEW/OLD"});
    InProcessResult r = run_in_process(f, {"old"});
    EXPECT_EQ(r.out, "KAZ: directory list requires updating\nKAZ: compiling directory list\n");
    EXPECT_EQ(f.appended(), "@CD \\NEW\\OLD\r\n");
    EXPECT_EQ(r.status, 1);

    // The retry keeps the anchor: \X\GAMES would be found without it.
    rmdir((f.c + "/GAMES").c_str());
    r = run_in_process(f, {"/games"});
    EXPECT_EQ(r.out, "KAZ: directory list requires updating\nKAZ: compiling directory list\nKAZ: match not found\n");
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Jump, a_directory_that_cannot_be_entered_ends_after_one_recompile)
{
    SKIP_UNLESS_ROOT();
    make_dirs(f.c, {"Locked"});
    chmod((f.c + "/Locked").c_str(), 0644);
    chmod(f.c.c_str(), 0777);
    RunOptions nobody;
    nobody.as_nobody = true;
    ProcessResult r = run_kaz(f, {"-y", "locked"}, nobody);
    EXPECT_EQ(r.out,
              "KAZ: compiling directory list\nKAZ: directory list requires updating\nKAZ: compiling directory list\n"
              "KAZ: couldn't enter \\Locked\nKAZ: match not found\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Jump, too_long_search_text_is_refused)
{
    InProcessResult r = run_in_process(f, {std::string(5000, 'g')});
    EXPECT_EQ(r.out, "KAZ: search text is too long\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Jump, control_characters_in_names_reach_messages_escaped_and_lines_unchanged)
{
    make_dirs(f.c, {"a\x1b]0;title\x07b"});
    run_in_process(f, {"-m"});
    InProcessResult r = run_in_process(f, {"-y", "\x1b[2Jzzz"});
    EXPECT_EQ(r.out, "KAZ: couldn't find '\\x1b[2Jzzz'\nKAZ: compiling directory list\nKAZ: match not found\n");
    r = run_in_process(f, {"title"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.appended(), "@CD \"\\a\x1b]0;title\x07b\"\r\n");
}

TEST_F(Jump, the_question_on_a_real_terminal)
{
    struct Case {
        const char* key;
        const char* shown;
        bool retried;
        const char* appended;
    } cases[] = {{"\r", "[Y/n]: Y\r\n", true, "@CD \\NEW\r\n"},
                 {"y", "[Y/n]: Y\r\n", true, "@CD \\NEW\r\n"},
                 {"n", "[Y/n]: N\r\n", false, ""}};
    for (const Case& c : cases) {
        rmdir((f.c + "/NEW").c_str());
        run_in_process(f, {"-m"});  // a list without NEW
        make_dirs(f.c, {"NEW"});
        PtyProcess kaz({f.cmd, "new", "zzz"}, f.env, f.c);
        ASSERT_TRUE(kaz.wait_for("KAZ: couldn't find 'new'\r\nKAZ: recompile and retry [Y/n]: "));
        kaz.send(c.key);
        int status = kaz.finish();
        EXPECT_NE(kaz.seen.find(c.shown), std::string::npos) << kaz.seen;
        // After the retry "zzz" fails at once: only one question per run.
        if (c.retried) {
            EXPECT_NE(kaz.seen.find("KAZ: match not found"), std::string::npos);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(f.appended(), c.appended) << c.key;
    }
}

// Names beyond A to Z through the real program, as users type them.
TEST(NamesBeyondAToZ, a_table_of_names)
{
    struct Case {
        const char* locale_variable;
        const char* locale;
        const char* directory;
        const char* typed;
        bool found;
    } cases[] = {
        {"LANG", "C.UTF-8", "M\xC3\xBAsica", "M\xC3\x9AS" "ICA", true},             // MÚSICA finds Música
        {"LANG", "C.UTF-8", "M\xC3\xBAsica", "m\xC3\xBAsica", true},
        {"LC_CTYPE", "en_US.UTF-8", "\xC3\x9C" "ber Alles", "\xC3\xBC" "ber", true},  // über finds Über Alles
        {"LC_ALL", "C.UTF-8", "\xC3\x91" "and\xC3\xBA", "\xC3\xB1" "and\xC3\xBA", true},  // ñandú finds Ñandú
        {"LANG", "C.UTF-8", "\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\xA5\xCE\xA3",  // ΟΔΥΣΣΕΥΣ
         "\xCE\xBF\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCF\x85\xCF\x82", true},               // οδυσσευς
        {"LANG", "C.UTF-8", "\xD0\x9C\xD0\xA3\xD0\x97\xD0\xAB\xD0\x9A\xD0\x90",  // МУЗЫКА
         "\xD0\xBC\xD1\x83\xD0\xB7", true},                                        // муз
        {"LANG", "C.UTF-8", "M\xC3\xBAsica", "musica", false},                      // no accent folding
        {"LANG", "C.UTF-8", "\xE2\x84\xAA" "elvin", "kelvin", false},               // an ASCII text folds A to Z only
        {"LANG", "C.UTF-8", "\xE2\x84\xAA" "elvin", "\xE2\x84\xAA" "ELVIN", true},
        {"LANG", "C", "M\xC3\xBAsica", "M\xC3\x9AS" "ICA", false},                  // not a UTF-8 locale
        {"LANG", "de_DE.ISO-8859-1", "M\xC3\xBAsica", "m\xC3\xBAsica", true},       // the same bytes still match
    };
    for (const Case& c : cases) {
        DriveFixture f;
        make_dirs(f.c, {c.directory});
        f.env[c.locale_variable] = c.locale;
        ProcessResult r = run_kaz(f, {c.typed});
        EXPECT_EQ(f.appended(), c.found ? directory_line(std::string("\\") + c.directory) + "\r\n" : "")
            << c.locale << " '" << c.typed << "'";
    }
    // LC_ALL comes before LC_CTYPE, and LC_CTYPE before LANG.
    DriveFixture f;
    make_dirs(f.c, {"M\xC3\xBAsica"});
    f.env["LANG"] = "C.UTF-8";
    f.env["LC_ALL"] = "C";
    run_kaz(f, {"M\xC3\x9AS" "ICA"});
    EXPECT_EQ(f.appended(), "");
    f.env.erase("LC_ALL");
    f.env["LC_CTYPE"] = "POSIX";
    run_kaz(f, {"M\xC3\x9AS" "ICA"});
    EXPECT_EQ(f.appended(), "");
}

}  // namespace
