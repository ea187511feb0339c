// Search texts, the matcher, the list scan, and whole searches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

#include "helpers.h"
#include "search/argument.h"
#include "search/list_scan.h"
#include "search/matcher.h"
#include "search/search_text.h"

using namespace std::string_literals;

namespace {

const std::string five_lines = "\\GAMES\r\n\\GAMES\\DOOM\r\n\\GAMES\\ID\\DOOM\r\n\\WORK\\DOOM\r\n\\OLD\\GAMES\r\n";

// Scans a list of the given bytes.
struct Scan : testing::Test {
    TempDir drive;
    void use_list(const std::string& bytes) { write_file(drive.path + "/dir.lst", bytes); }
    std::string choose(const std::string& text) { return scan_list(drive.path + "/dir.lst", prepare_search(text)).line; }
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
    std::string huge_line = "\\" + std::string(100000, 'b') + "games";
    use_list("\\GAMES\r\n" + long_line + "\r\n" + huge_line + "\r\n\\NOBREAK");
    EXPECT_EQ(choose("games"), "\\GAMES");
    EXPECT_EQ(choose("nobreak"), "\\NOBREAK");
    EXPECT_EQ(choose(""), "\\NOBREAK");
}

TEST_F(Scan, lines_that_cannot_name_a_directory_are_never_chosen)
{
    // A NUL inside a line, and a line without its leading backslash.
    use_list("\\foo\\baz\r\n\\foo\0\\bar\\baz\r\nbaz\r\n"s);
    EXPECT_EQ(choose("baz"), "\\foo\\baz");
    EXPECT_EQ(choose("ba.z"), "\\foo\\baz");
}

TEST_F(Scan, line_breaks_and_the_end_of_the_list)
{
    // LF alone ends a line too; a lone CR is data; Ctrl-Z ends the list.
    use_list("\\one\n\\t\rwo\r\n\\three\r\n\x1A\\four\r\n");
    EXPECT_EQ(choose("one"), "\\one");
    EXPECT_EQ(choose("t\rwo"), "\\t\rwo");
    EXPECT_EQ(choose(""), "\\three");
    EXPECT_EQ(choose("four"), "");
    EXPECT_EQ(scan_list(drive.path + "/none", prepare_search("x")).kind, ScanResult::Kind::missing);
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
    PreparedSearch s = prepare_search("games");
    EXPECT_FALSE(s.wildcard);
    EXPECT_FALSE(s.anchored);
    EXPECT_EQ(s.text, "games");
    for (const char* text : {"/games/id", "\\games\\id"}) {
        s = prepare_search(text);
        EXPECT_FALSE(s.wildcard);
        EXPECT_TRUE(s.anchored);
        EXPECT_EQ(s.text, "games\\id");
    }
    s = prepare_search("//Games");  // only one leading backslash is the anchor
    EXPECT_EQ(s.text, "\\games");
    // The anchor belongs to each prepared search, not to the last one made.
    PreparedSearch anchored = prepare_search("/games");
    PreparedSearch plain = prepare_search("games");
    EXPECT_FALSE(line_matches("\\OLD\\GAMES", anchored));
    EXPECT_TRUE(line_matches("\\OLD\\GAMES", plain));
}

std::vector<std::string> segments_of(const std::string& text)
{
    std::vector<std::string> segments;
    for (const std::string& segment : prepare_search(text).segments) segments.push_back(segment);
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

TEST(SearchArgument, a_period_in_the_second_position_names_a_drive)
{
    struct Case {
        const char* argument;
        char drive;
        const char* text;
        const char* list;
    } cases[] = {
        {"games", 0, "games", "\\dir.lst"}, {"d.games", 'd', "games", "d:\\dir.lst"},
        {"a.b", 'a', "b", "a:\\dir.lst"},   {"d.", 'd', "", "d:\\dir.lst"},
        {"1.x", '1', "x", "1:\\dir.lst"},   {".", 0, ".", "\\dir.lst"},
    };
    for (const Case& c : cases) {
        SearchTarget t = parse_search_argument(c.argument);
        EXPECT_EQ(t.drive, c.drive) << c.argument;
        EXPECT_EQ(t.text, c.text) << c.argument;
        EXPECT_EQ(list_name(t), c.list) << c.argument;
    }
}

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
bool fast_match(const std::string& line, const std::string& typed) { return line_matches(line, prepare_search(typed)); }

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
