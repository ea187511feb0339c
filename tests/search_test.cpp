// Search texts, the list scan, and whole searches run by the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

#include "driver/run_state.h"
#include "helpers.h"
#include "platform/fatal.h"
#include "platform/platform.h"
#include "search/search.h"

namespace {

const std::string five_lines = "\\GAMES\r\n\\GAMES\\DOOM\r\n\\GAMES\\ID\\DOOM\r\n\\WORK\\DOOM\r\n\\OLD\\GAMES\r\n";

// Scans a list of the given bytes at the root of a temporary drive C.
struct Scan : testing::Test {
    TempDir drive;
    void use_list(const std::string& bytes)
    {
        write_file(drive.path + "/dir.lst", bytes);
        setenv("KAZ_DRIVES", ("C=" + drive.path).c_str(), 1);
        ASSERT_EQ(load_drive_map(), nullptr);
    }
    std::string choose(const std::string& text)
    {
        PreparedSearch search;
        prepare_search(text.c_str(), &search);
        char* line = static_cast<char*>(checked_alloc(kaz_path_size));
        char* result = static_cast<char*>(checked_alloc(kaz_path_size));
        scan_list("\\dir.lst", search, line, result);
        std::string chosen = result;
        checked_free(&line);
        checked_free(&result);
        release_search(&search);
        return chosen;
    }
    ~Scan() override { unsetenv("KAZ_DRIVES"); }
};

TEST_F(Scan, choices_over_the_five_line_list)
{
    use_list(five_lines);
    struct Case {
        const char* text;
        const char* chosen;
    } cases[] = {
        {"doom", "\\WORK\\DOOM"},         // the last line whose last name holds the text
        {"DOOM", "\\WORK\\DOOM"},
        {"Doom", "\\WORK\\DOOM"},
        {"games", "\\OLD\\GAMES"},        // a backslash after the match refuses a line
        {"/games", "\\GAMES"},            // the anchor refuses \OLD\GAMES
        {"\\games", "\\GAMES"},
        {"/ames", "\\GAMES"},             // the anchor asks only for a start inside the top name
        {"id\\doom", "\\GAMES\\ID\\DOOM"},
        {"id/doom", "\\GAMES\\ID\\DOOM"},
        {"games.doom", "\\GAMES\\DOOM"},  // wildcard: the first line with the segments in order
        {"games.", "\\GAMES"},
        {"games..zzz", "\\GAMES"},        // an empty segment ends the pattern
        {"old.doom", ""},
        {"/ame.doom", "\\GAMES\\DOOM"},
        {"/id.doom", ""},                 // wildcard anchor: the match starts below the top level
        {"", "\\OLD\\GAMES"},             // the empty text accepts every line
        {"/", "\\GAMES"},                 // anchored and empty: the last top-level line
        {".x", "\\GAMES"},                // empty first segment (from c..x): the first line
        {"/.x", "\\GAMES"},               // anchored, empty first segment: the anchor holds
        {"zzz", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(choose(c.text), c.chosen) << "text '" << c.text << "'";
}

TEST_F(Scan, only_a_to_z_are_folded)
{
    use_list("\\\xC3\x84RGER\r\n\\[X]\r\n\\{x}\r\n");
    EXPECT_EQ(choose("\xC3\xA4rger"), "");
    EXPECT_EQ(choose("\xC3\x84rger"), "\\\xC3\x84RGER");
    EXPECT_EQ(choose("{X}"), "\\{x}");
    EXPECT_EQ(choose("{x"), "\\{x}");
    EXPECT_EQ(choose("[x]"), "\\[X]");
}

TEST_F(Scan, long_lines_are_never_chosen_and_a_last_line_keeps_every_character)
{
    std::string long_line = "\\" + std::string(5000, 'a') + "games";
    use_list("\\GAMES\r\n" + long_line + "\r\n\\NOBREAK");
    EXPECT_EQ(choose("games"), "\\GAMES");
    EXPECT_EQ(choose("nobreak"), "\\NOBREAK");
    EXPECT_EQ(choose(""), "\\NOBREAK");
}

TEST_F(Scan, matches_far_into_long_names_and_near_the_window_edges)
{
    // Names longer than the sixteen-byte windows of the matcher, and a text at either end.
    std::string name = "\\" + std::string(40, 'x') + "Needle" + std::string(3, 'y');
    use_list(name + "\r\n\\a\\NEEDLE\r\n\\b\\needlexxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n");
    EXPECT_EQ(choose("needle"), "\\b\\needlexxxxxxxxxxxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(choose("needleyyy"), name);
    EXPECT_EQ(choose("xneedle"), name);
    EXPECT_EQ(choose("/needle"), name);
}

TEST(SearchText, preparation)
{
    PreparedSearch s;
    prepare_search("games", &s);
    EXPECT_FALSE(s.wildcard);
    EXPECT_FALSE(run.anchor_flag);
    EXPECT_EQ(s.n, 5);
    release_search(&s);

    for (const char* text : {"/games/id", "\\games\\id"}) {
        prepare_search(text, &s);
        EXPECT_FALSE(s.wildcard);
        EXPECT_TRUE(run.anchor_flag);
        EXPECT_STREQ(s.working, "games\\id");
        release_search(&s);
    }
    prepare_search("//Games", &s);  // only one leading backslash is the anchor
    EXPECT_STREQ(s.working, "\\games");
    EXPECT_EQ(s.n, 6);
    release_search(&s);
}

std::vector<std::string> segments_of(const std::string& text)
{
    PreparedSearch s;
    prepare_search(text.c_str(), &s);
    std::vector<std::string> segments;
    for (int i = 0; i < segment_count; ++i) {
        EXPECT_EQ(static_cast<int>(std::string(s.segments[i]).size()), s.segment_lengths[i]);
        segments.push_back(s.segments[i]);
    }
    release_search(&s);
    while (!segments.empty() && segments.back().empty()) segments.pop_back();
    return segments;
}

TEST(SearchText, wildcard_segments)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(segments_of("games.doom"), (V{"games", "doom"}));
    EXPECT_EQ(segments_of("a..b"), (V{"a", "", "b"}));
    EXPECT_EQ(segments_of("games."), (V{"games"}));
    EXPECT_EQ(segments_of("/.x"), (V{"", "x"}));
    // Forty letters and a period: 1 to 31, letter 32 dropped, 33 to 40, then empty.
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += static_cast<char>('a' + i % 26);
    EXPECT_EQ(segments_of(forty + "."), (V{forty.substr(0, 31), forty.substr(32, 8)}));
    // After fifteen ends the last segment takes the rest, periods dropped, up to 31.
    std::string many;
    for (int i = 0; i < 15; ++i) many += "s.";
    V expected(15, "s");
    expected.push_back("tuvwxyz" + std::string(24, 'q'));
    EXPECT_EQ(segments_of(many + "tu.vw.xyz" + std::string(40, 'q')), expected);
}

// Whole searches, run by the binary in a temporary drive map.
struct Jump : testing::Test {
    DriveFixture f;
};

TEST_F(Jump, search_on_the_current_and_on_a_named_drive)
{
    make_dirs(f.c, {"GAMES"});
    make_dirs(f.d, {"WORK/GAMES", "WORK/DOOM"});
    RunResult r = run_kaz(f, {"games"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\n");
    // The named drive stays current, so "doom" reads D's list.
    r = run_kaz(f, {"d.games", "doom"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.appended(), "@D:\r\n@CD \\WORK\\GAMES\r\n@CD \\WORK\\DOOM\r\n");
    EXPECT_TRUE(exists(f.d + "/dir.lst"));
}

TEST_F(Jump, bare_drive_argument)
{
    make_dirs(f.d, {"ONLY"});
    RunResult r = run_kaz(f, {"-md", "d."});
    EXPECT_EQ(f.appended(), "@D:\r\n@CD \\ONLY\r\n");
    r = run_kaz(f, {"q.", ".."});
    EXPECT_EQ(r.out, "KAZ: drive Q is unavailable");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.appended(), "");
    r = run_kaz(f, {"q.games"});
    EXPECT_EQ(r.out, "KAZ: invalid drive specification (Q:)\n");
}

TEST_F(Jump, a_stale_list_is_compiled_again_and_searched_with_the_text_as_typed)
{
    make_dirs(f.c, {"GAMES", "X/GAMES", "OLD"});
    run_kaz(f, {"-m"});
    rmdir((f.c + "/OLD").c_str());
    make_dirs(f.c, {"NEW/OLD"});
    RunResult r = run_kaz(f, {"old"});
    EXPECT_EQ(r.out, "KAZ: directory list requires updating\nKAZ: compiling directory list\n");
    EXPECT_EQ(f.appended(), "@CD \\NEW\\OLD\r\n");
    EXPECT_EQ(r.status, 1);

    // The retry keeps the anchor: \X\GAMES would be found without it.
    rmdir((f.c + "/GAMES").c_str());
    r = run_kaz(f, {"/games"});
    EXPECT_EQ(r.out, "KAZ: directory list requires updating\nKAZ: compiling directory list\nKAZ: match not found\n");
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Jump, a_directory_that_cannot_be_entered_ends_after_one_recompile)
{
    make_dirs(f.c, {"Locked"});
    chmod((f.c + "/Locked").c_str(), 0644);
    chmod(f.c.c_str(), 0777);
    RunOptions nobody;
    nobody.as_nobody = true;
    RunResult r = run_kaz(f, {"-y", "locked"}, nobody);
    EXPECT_EQ(r.out,
              "KAZ: compiling directory list\nKAZ: directory list requires updating\nKAZ: compiling directory list\n"
              "KAZ: couldn't enter \\Locked\nKAZ: match not found\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Jump, not_found_recovery_without_a_question)
{
    make_dirs(f.c, {"GAMES"});
    struct Case {
        bool lists_compiled_before;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // The list is compiled by -m, or because it was missing: no question.
        {true, {"-m", "zzz"}, "KAZ: compiling directory list\nKAZ: match not found\n"},
        {false, {"zzz", "games"}, "KAZ: compiling directory list\nKAZ: match not found\n"},
        // -y answers in advance: no question and no Y; the second failure ends the run.
        {true, {"-y", "zzz", "yyy"}, "KAZ: couldn't find 'zzz'\nKAZ: compiling directory list\nKAZ: match not found\n"},
        {true, {"-y", "d.zzz"}, "KAZ: couldn't find 'zzz'\nKAZ: compiling directory list for D:\nKAZ: match not found\n"},
        // A switch after the search does not answer it; with no terminal the answer is N.
        {true, {"zzz", "-y"}, "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n"},
    };
    for (const Case& c : cases) {
        std::remove((f.c + "/dir.lst").c_str());
        std::remove((f.d + "/dir.lst").c_str());
        if (c.lists_compiled_before) run_kaz(f, {"-mc", "-md"});
        RunResult r = run_kaz(f, c.args);
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(f.appended(), "");
    }
}

TEST_F(Jump, with_yes_a_new_directory_is_found_after_the_recompile)
{
    run_kaz(f, {"-m"});
    make_dirs(f.c, {"NEW"});
    RunResult r = run_kaz(f, {"-y", "/new"});
    EXPECT_EQ(r.out, "KAZ: couldn't find '/new'\nKAZ: compiling directory list\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.appended(), "@CD \\NEW\r\n");
}

TEST_F(Jump, too_long_search_text_is_refused)
{
    RunResult r = run_kaz(f, {std::string(5000, 'g')});
    EXPECT_EQ(r.out, "KAZ: search text is too long\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Jump, the_question_on_a_terminal)
{
    struct Case {
        const char* key;
        const char* shown;
        bool retried;
        const char* appended;
    } cases[] = {{"\r", "[Y/n]: Y\r\n", true, "@CD \\NEW\r\n"},
                 {"y", "[Y/n]: Y\r\n", true, "@CD \\NEW\r\n"},
                 {"n", "[Y/n]: N\r\n", false, ""},
                 {"N", "[Y/n]: N\r\n", false, ""}};
    for (const Case& c : cases) {
        rmdir((f.c + "/NEW").c_str());
        run_kaz(f, {"-m"});  // a list without NEW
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

}  // namespace

namespace {

// The plain rule read naively, straight from its definition.
bool naive_plain(const std::string& line, const std::string& text, bool anchored)
{
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const int length = static_cast<int>(line.size()), n = static_cast<int>(text.size());
    for (int p = 0; p + n <= length; ++p) {
        bool equal = true;
        for (int i = 0; i < n && equal; ++i) equal = fold(line[p + i]) == fold(text[i]);
        if (!equal) continue;
        if (line.find('\\', p + n) != std::string::npos) continue;
        if (anchored && p > 0 && line.substr(1, p).find('\\') != std::string::npos) continue;
        return true;
    }
    return false;
}

// The wildcard rule read naively: each piece at its leftmost place after the last.
bool naive_wildcard(const std::string& line, const std::string& text, bool anchored)
{
    auto folded = [](std::string t) {
        for (char& c : t) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return t;
    };
    const std::string l = folded(line);
    std::size_t pos = 0, start = 0;
    for (std::size_t at = 0, k = 0;; ++k) {
        std::size_t end = text.find('.', at);
        std::string piece = folded(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (piece.empty()) break;
        std::size_t found = l.find(piece, pos);
        if (found == std::string::npos) return false;
        if (k == 0) start = found;
        pos = found + piece.size();
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return !anchored || start == 0 || line.substr(1, start).find('\\') == std::string::npos;
}

// Reproducible random lines over a small alphabet: matches, near misses and
// backslashes are frequent, and lines up to 90 characters cross the
// matcher's sixteen-byte windows.
struct Generator {
    unsigned seed;
    unsigned next(unsigned range)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    }
    std::string line()
    {
        std::string text = "\\";
        for (unsigned i = next(90); i > 0; --i) text += "abAB\\x"[next(6)];
        return text;
    }
};

// The fast matcher's verdict for a text as the user would type it.
bool fast_match(const std::string& line, const std::string& typed)
{
    PreparedSearch search;
    prepare_search(typed.c_str(), &search);
    const int length = static_cast<int>(line.size());
    const bool match = search.wildcard ? wildcard_line_matches(line.c_str(), length, search)
                                       : plain_line_matches(line.c_str(), length, search);
    release_search(&search);
    return match;
}

// A leading slash or backslash is the anchor, not part of the text.
bool anchored(const std::string& typed) { return !typed.empty() && (typed[0] == '/' || typed[0] == '\\'); }

TEST(Matcher, plain_matching_agrees_with_a_naive_reading_on_generated_lines)
{
    Generator random{12345};
    for (int round = 0; round < 20000; ++round) {
        const std::string line = random.line();
        std::string text = random.next(3) == 0 ? "/" : "";
        for (unsigned i = random.next(5); i > 0; --i) text += "abAB\\"[random.next(5)];
        ASSERT_EQ(fast_match(line, text), naive_plain(line, anchored(text) ? text.substr(1) : text, anchored(text)))
            << "line '" << line << "' typed '" << text << "'";
    }
}

TEST(Matcher, wildcard_matching_agrees_with_a_naive_reading_on_generated_lines)
{
    Generator random{777};
    for (int round = 0; round < 20000; ++round) {
        const std::string line = random.line();
        std::string text = "a.";  // short pieces only: the naive reading knows no 31-character limit
        for (unsigned i = random.next(6); i > 0; --i) text += "bAB\\x."[random.next(6)];
        if (random.next(2)) {
            text.erase(0, 2);
            text.push_back('.');
        }
        if (random.next(3) == 0) text = "/" + text;
        ASSERT_EQ(fast_match(line, text), naive_wildcard(line, anchored(text) ? text.substr(1) : text, anchored(text)))
            << "line '" << line << "' typed '" << text << "'";
    }
}

}  // namespace
