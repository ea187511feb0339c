// Search texts, the matcher and the list scan, in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures.h"
#include "platform/directory.h"
#include "platform/limits.h"
#include "platform/locale.h"
#include "search/argument.h"
#include "search/list_scan.h"
#include "search/matcher.h"
#include "search/search_text.h"

using namespace std::string_literals;

namespace {

const std::string five_lines = "\\GAMES\r\n\\GAMES\\DOOM\r\n\\GAMES\\ID\\DOOM\r\n\\WORK\\DOOM\r\n\\OLD\\GAMES\r\n";

// Every line for_each_candidate hands over, in its order.
std::vector<std::string> candidates_of(const std::string& path, const PreparedSearch& search, ScanOptions options)
{
    std::vector<std::string> lines;
    for_each_candidate(path, search, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    }, options);
    return lines;
}

// Scans a list of the given bytes.
struct Scan : testing::Test {
    TempDir drive;
    void use_list(const std::string& bytes) { write_file(host_path_of(drive.path, "dir.lst"), bytes); }
    std::string choose(const std::string& text) { return scan_list(host_path_of(drive.path, "dir.lst"), prepare_search(text)).line; }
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
    // A NUL inside a line, a line without its leading backslash, and one
    // that would leave the drive.
    use_list("\\foo\\baz\r\n\\foo\0\\bar\\baz\r\nbaz\r\n\\foo\\..\\baz\r\n"s);
    EXPECT_EQ(choose("baz"), "\\foo\\baz");
    EXPECT_EQ(choose("ba.z"), "\\foo\\baz");
}

TEST_F(Scan, line_breaks_and_the_end_of_the_list)
{
    // LF alone ends a line too; a lone CR is data (in a name Windows
    // forbids); Ctrl-Z ends the list.
    use_list("\\one\n\\t\rwo\r\n\\three\r\n\x1A\\four\r\n");
    EXPECT_EQ(choose("one"), "\\one");
    EXPECT_EQ(choose("t\rwo"), host_opens_as_named("t\rwo") ? "\\t\rwo" : "");
    EXPECT_EQ(choose(""), "\\three");
    EXPECT_EQ(choose("four"), "");
    EXPECT_EQ(scan_list(host_path_of(drive.path, "none"), prepare_search("x")).kind, ScanResult::Kind::missing);
    // A UTF-8 byte order mark at the start is no part of the first line;
    // anywhere else it is data.
    use_list("\xEF\xBB\xBF\\first\r\n\\second\r\n\xEF\xBB\xBF\\third\r\n");
    EXPECT_EQ(choose("first"), "\\first");
    EXPECT_EQ(choose("/"), "\\second");
    EXPECT_EQ(choose("f.t"), "\\first");
    EXPECT_EQ(candidates_of(host_path_of(drive.path, "dir.lst"), prepare_search("/"), ScanOptions{}),
              (std::vector<std::string>{"\\second", "\\first"}));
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
// matcher's sixteen-byte windows. Z and z, and the bytes beside A and Z
// that differ from a letter by the case bit (@ and `, [ and {), find an
// off-by-one in the folding.
constexpr char line_alphabet[] = "abAB\\xzZ@`[{";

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
        for (unsigned i = next(90); i > 0; --i) text += line_alphabet[next(sizeof line_alphabet - 1)];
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
        for (unsigned i = random.next(5); i > 0; --i) text += "abAB\\zZ@`"[random.next(9)];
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
        for (unsigned i = random.next(6); i > 0; --i) text += "bAB\\xZ@."[random.next(8)];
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

namespace {

// ---- Whole lists against a naive whole-list choice -------------------------

// A naive reading of the folding of the names: A to Z only, or, for a text
// with a byte above 127, the simple Unicode folding of the few characters
// the generated lines hold (written out here from the Unicode data by hand).
std::string naive_fold(const std::string& text, bool unicode)
{
    static const std::pair<std::string, std::string> beyond_ascii[] = {
        {"\xC3\x9A", "\xC3\xBA"},      // Ú ú
        {"\xE1\xBA\x9E", "\xC3\x9F"},  // ẞ ß
        {"\xCE\xA3", "\xCF\x83"},      // Σ σ
        {"\xCF\x82", "\xCF\x83"},      // ς σ
        {"\xE2\x84\xAA", "k"},         // the Kelvin sign, k
        {"\xC5\xBF", "s"},             // long s, s
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : beyond_ascii) {
            if (unicode && text.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const char c = text[i++];
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return out;
}

bool beyond_ascii(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

// Whether every name of a line, between backslashes or slashes (those at
// its end aside), is a real one, not empty, "." or "..", that the host
// opens as written (the host's own rule, which its own table tests).
bool naive_real_names(std::string line)
{
    while (!line.empty() && (line.back() == '\\' || line.back() == '/')) line.pop_back();
    std::replace(line.begin(), line.end(), '/', '\\');
    for (std::size_t at = 1; at <= line.size();) {
        std::size_t end = line.find('\\', at);
        if (end == std::string::npos) end = line.size();
        const std::string name = line.substr(at, end - at);
        if (name.empty() || name == "." || name == ".." || !host_opens_as_named(name)) return false;
        at = end + 1;
    }
    return true;
}

// Every line of a list that the rules accept, in list order, read naively:
// a byte order mark at the start is skipped, nothing after the first Ctrl-Z
// counts, LF ends a line and a CR before it goes with it, a last line needs
// no break, and a line must be shorter than a path, begin with a backslash,
// hold no NUL and real names only.
std::vector<std::string> naive_accepted(const std::string& bytes, const std::string& typed, bool utf8_names)
{
    const bool unicode = utf8_names && beyond_ascii(typed);
    const bool anchored_text = anchored(typed);
    const std::string text = naive_fold(anchored_text ? typed.substr(1) : typed, unicode);
    const std::string bom = "\xEF\xBB\xBF";
    const std::string marked = bytes.compare(0, bom.size(), bom) == 0 ? bytes.substr(bom.size()) : bytes;
    const std::string list = marked.substr(0, marked.find('\x1A'));
    std::vector<std::string> accepted;
    for (std::size_t begin = 0; begin < list.size();) {
        std::size_t end = list.find('\n', begin);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() >= kaz_path_size || line[0] != '\\' || line.find('\0') != std::string::npos ||
            !naive_real_names(line))
            continue;
        const std::string folded = naive_fold(line, unicode);
        const bool match = text.find('.') != std::string::npos ? naive_wildcard(folded, text, anchored_text)
                                                               : naive_plain(folded, text, anchored_text);
        if (match) accepted.push_back(line);
    }
    return accepted;
}

// Lists of a few thousand lines, mostly short paths over a small alphabet,
// with every odd line mixed in: empty lines, LF alone, a lone CR, lines
// without the leading backslash, a NUL, lines at the length limit on either
// side, lines longer than the smaller blocks, and sometimes a byte order
// mark, a Ctrl-Z and a last line without a break.
struct ListGenerator {
    Generator random;
    std::vector<std::string> alphabet;

    const std::string& symbol() { return alphabet[random.next(static_cast<unsigned>(alphabet.size()))]; }
    std::string name_run(unsigned longest)
    {
        std::string text;
        for (unsigned i = random.next(longest); i > 0; --i) text += symbol();
        return text;
    }
    std::string line()
    {
        switch (random.next(40)) {
        case 0: return "";
        case 1: return name_run(20);                             // no leading backslash
        case 2: return "\\" + name_run(10) + '\0' + name_run(10);
        case 3: return "\\" + name_run(10) + "\r" + name_run(10);
        case 4: return "\\" + std::string(kaz_path_size - 3, 'x') + "ab";  // the longest line that may be chosen
        case 5: return "\\" + std::string(kaz_path_size - 2, 'x') + "ab";  // one longer
        case 6: return "\\" + std::string(4000 + random.next(9000), 'a') + "b";
        default: return "\\" + name_run(40);
        }
    }
    std::string list()
    {
        std::string bytes;
        for (unsigned i = 2000 + random.next(2000); i > 0; --i) {
            bytes += line();
            bytes += random.next(4) == 0 ? "\n" : "\r\n";
        }
        if (random.next(2)) bytes += "\\" + name_run(30);  // a last line without a break
        if (random.next(3) == 0) bytes.insert(random.next(static_cast<unsigned>(bytes.size())), 1, '\x1A');
        if (random.next(3) == 0) bytes.insert(0, "\xEF\xBB\xBF");
        return bytes;
    }
    std::string text()
    {
        std::string typed = random.next(4) == 0 ? "/" : "";
        const bool wildcard = random.next(3) == 0;
        for (unsigned i = 1 + random.next(4); i > 0; --i) {
            typed += symbol();
            if (wildcard && random.next(3) == 0) typed += ".";
        }
        if (wildcard && typed.find('.') == std::string::npos) typed += ".";
        return typed;
    }
};

const std::vector<std::string> ascii_alphabet = {"a", "b", "A", "B", "\\", "x", "z", "Z", "@", "`"};
// Characters whose forms differ in length, stray bytes of no character,
// overlong forms (which are no character either, and fold to nothing), and ASCII.
const std::vector<std::string> utf8_alphabet = {
    "a", "A", "\xC3\xBA", "\xC3\x9A",                   // a A ú Ú
    "\xC3\x9F", "\xE1\xBA\x9E",                         // ß ẞ
    "\xCF\x83", "\xCE\xA3", "\xCF\x82",                 // σ Σ ς
    "k", "K", "\xE2\x84\xAA", "s", "\xC5\xBF", "\\",    // k K, the Kelvin sign, s, long s, backslash
    "\xC3", "\xBA",                                     // bytes that begin no character
    "\xE0\x83\x9A", "\xF0\x80\x81\x81"};                // Ú in three bytes, A in four

struct WholeList : Scan {
    // Rounds of random lists: the scan's logic is the same on every host and
    // gets its many rounds where a file is cheap to read; under Wine each
    // read of a small block passes through its server, and a few rounds show
    // that Windows' reads and name rule agree.
    static int rounds(int many) { return host_separator == '\\' ? 2 : many; }

    // Every scan of the list for typed, at every block size, against the naive reading.
    void check(const std::string& bytes, const std::string& typed, bool utf8_names)
    {
        use_list(bytes);
        const std::string path = host_path_of(drive.path, "dir.lst");
        const PreparedSearch search =
            prepare_search(typed, utf8_names ? NameEncoding::utf8 : NameEncoding::single_byte);
        std::vector<std::string> ranked = naive_accepted(bytes, typed, utf8_names);
        if (!search.wildcard) std::reverse(ranked.begin(), ranked.end());
        const std::string expected = ranked.empty() ? "" : ranked.front();
        for (std::size_t block : {scan_block_minimum(), scan_block_minimum() + 13, std::size_t{5000},
                                  std::size_t{8192}, std::size_t{65536}, ScanOptions{}.block_size}) {
            ScanResult chosen = scan_list(path, search, ScanOptions{block});
            ASSERT_EQ(chosen.line, expected) << "typed '" << typed << "', block " << block;
            ASSERT_EQ(chosen.kind, ranked.empty() ? ScanResult::Kind::nothing : ScanResult::Kind::chosen);
        }
        // The list read in parts at once, their edges anywhere.
        for (std::size_t parts : {2, 3, 7}) {
            for (std::size_t block : {scan_block_minimum(), std::size_t{5000}}) {
                ASSERT_EQ(scan_list(path, search, ScanOptions{.block_size = block, .parts = parts}).line, expected)
                    << "typed '" << typed << "', block " << block << ", parts " << parts;
            }
        }
        // AVX2, SSE2 and the portable probe over whole blocks, where the processor would use more:
        // backward for the choice of a plain text, forward for its candidates.
        for (ProbeInstructions instructions :
             {ProbeInstructions::avx2, ProbeInstructions::sse2, ProbeInstructions::portable}) {
            const ScanOptions options{scan_block_minimum(), instructions};
            ASSERT_EQ(scan_list(path, search, options).line, expected)
                << "typed '" << typed << "', instructions " << static_cast<int>(instructions);
            ASSERT_EQ(candidates_of(path, search, options), ranked)
                << "typed '" << typed << "', instructions " << static_cast<int>(instructions);
        }
        for (std::size_t block : {scan_block_minimum(), ScanOptions{}.block_size}) {
            const std::vector<std::string> candidates = candidates_of(path, search, ScanOptions{block});
            ASSERT_EQ(candidates, ranked) << "typed '" << typed << "', block " << block;
            // The first candidate is the line the search chooses.
            if (!ranked.empty()) {
                ASSERT_EQ(candidates.front(), scan_list(path, search, ScanOptions{block}).line);
            }
        }
        // Under the preference for an exact name a plain text ranks the
        // lines whose last name is the text (folded) first, each kind as
        // before; a wildcard ranks as it did.
        PreparedSearch preferring = search;
        preferring.prefer_exact = true;
        const bool unicode = utf8_names && beyond_ascii(typed);
        const std::string text = naive_fold(anchored(typed) ? typed.substr(1) : typed, unicode);
        std::vector<std::string> preferred = ranked;
        if (!search.wildcard && text.find('\\') == std::string::npos)
            std::stable_partition(preferred.begin(), preferred.end(), [&](const std::string& line) {
                return naive_fold(line.substr(line.rfind('\\') + 1), unicode) == text;
            });
        // One block size each, the list's edges being the usual rule's (above).
        const std::string first = preferred.empty() ? "" : preferred.front();
        ASSERT_EQ(scan_list(path, preferring, ScanOptions{5000}).line, first) << "typed '" << typed << "', preferring";
        ASSERT_EQ(scan_list(path, preferring, ScanOptions{.block_size = scan_block_minimum(), .parts = 3}).line, first)
            << "typed '" << typed << "', preferring, in parts";
        ASSERT_EQ(candidates_of(path, preferring, ScanOptions{5000}), preferred) << "typed '" << typed << "'";
    }
};

TEST_F(WholeList, scans_agree_with_a_naive_choice_at_every_block_size)
{
    ListGenerator lists{{4242}, ascii_alphabet};
    for (int round = 0; round < rounds(12); ++round) {
        const std::string bytes = lists.list();
        for (int t = 0; t < 8; ++t) check(bytes, lists.text(), false);
        check(bytes, "", false);   // every line accepted
        check(bytes, "/", false);  // every top-level line
        check(bytes, ".", false);  // a wildcard of no piece: the first line
        check(bytes, "zzz", false);
        check(bytes, "/a", false);      // only lines of one name, and a common letter
        check(bytes, "a.b.z", false);   // the rarest piece last
        check(bytes, "/aa.z@", false);  // anchored, the rarest piece last
    }
}

TEST_F(WholeList, utf8_names_agree_with_a_naive_folding)
{
    ListGenerator lists{{99}, utf8_alphabet};
    for (int round = 0; round < rounds(8); ++round) {
        const std::string bytes = lists.list();
        for (int t = 0; t < 12; ++t) {
            const std::string typed = lists.text();
            check(bytes, typed, true);
            check(bytes, typed, false);  // without a UTF-8 locale only A to Z fold
        }
    }
}

TEST_F(WholeList, characters_whose_forms_differ_in_length_between_two_probed_ones)
{
    // Every form of ú ? ú, for each ? with forms of other lengths than its
    // folding (the Kelvin sign, long s, capital sharp s, final sigma), and
    // every such text: a probe that took the bytes' distance from the text
    // would miss the lines holding the longer or shorter forms.
    const std::vector<std::vector<std::string>> middles = {
        {"k", "K", "\xE2\x84\xAA"},
        {"s", "S", "\xC5\xBF"},
        {"\xC3\x9F", "\xE1\xBA\x9E"},
        {"\xCF\x83", "\xCE\xA3", "\xCF\x82"},
    };
    const std::vector<std::string> u = {"\xC3\xBA", "\xC3\x9A"};
    std::string list;
    std::vector<std::string> texts;
    for (const auto& forms : middles) {
        for (const std::string& middle : forms) {
            texts.push_back(u[0] + middle + u[1]);
            texts.push_back("x" + middle + u[0]);
            for (const std::string& before : u)
                for (const std::string& after : u) list += "\\a" + before + middle + after + "b\r\n";
        }
    }
    for (const std::string& text : texts) check(list, text, true);
}

TEST_F(Scan, a_name_that_fails_the_line_rule_among_many_lines_that_pass)
{
    // Where many lines of a run match, the scan looks for the bytes by which
    // a name can fail the rule a whole run at a time: each such name (".",
    // "..", an empty one, one beside a slash, a NUL) among many lines that
    // pass, shifted over the edges of every instruction set's windows.
    const std::string fails[] = {"\\.", "\\..", "\\\\", "/x", std::string("x\0y", 3), "\\.x"};
    for (const std::string& fail : fails) {
        for (std::size_t shift = 0; shift < 70; ++shift) {
            std::string list;
            for (int i = 0; i < 40; ++i) list += "\\pass" + std::to_string(i) + "\r\n";
            list += "\\" + std::string(shift, 'q') + fail + "\\end\r\n";
            for (int i = 40; i < 80; ++i) list += "\\pass" + std::to_string(i) + "\r\n";
            use_list(list);
            std::vector<std::string> expected = naive_accepted(list, "", false);
            std::reverse(expected.begin(), expected.end());
            for (auto instructions : {ProbeInstructions::best, ProbeInstructions::avx2, ProbeInstructions::sse2,
                                      ProbeInstructions::portable}) {
                ASSERT_EQ(candidates_of(drive.path + "/dir.lst", prepare_search(""),
                                        ScanOptions{.block_size = 4096, .instructions = instructions}),
                          expected)
                    << "'" << fail << "' after " << shift << " bytes, instructions " << static_cast<int>(instructions);
            }
        }
    }
}

TEST_F(Scan, a_ctrl_z_or_a_break_at_a_block_edge)
{
    // The list's bytes placed so that the Ctrl-Z, a CR LF or a whole block of
    // one line meet the edge of the smallest block.
    const std::size_t block = scan_block_minimum();
    const std::string longest = "\\" + std::string(block - 3, 'q');  // with CR LF exactly one block
    struct Case {
        std::string list;
        const char* text;
        std::string chosen;
    } cases[] = {
        {longest + "\r\n\\one\r\n\x1A\\two\r\n", "", "\\one"},
        {longest + "\r\n\x1A\\two\r\n", "", longest},
        {longest + "\r\n\\one", "", "\\one"},
        {longest + "\r\n\\one\r", "", "\\one"},
        {"\\" + std::string(block, 'q') + "\r\n\\one\r\n", "q", ""},
        {"\\" + std::string(3 * block, 'q') + "\n\\qq", "q", "\\qq"},
        {"\\" + std::string(3 * block, 'q'), "q", ""},
        {"\\" + std::string(block, 'q') + "\x1A\r\n\\qq\r\n", "q", ""},
        // A match that ends at the list's last byte, as the probes' last window sees it.
        {"\\a\r\n\\xxab", "ab.", "\\xxab"},
        {"\\a\r\n\\" + std::string(80, 'x') + "ab", "ab.", "\\" + std::string(80, 'x') + "ab"},
    };
    for (const Case& c : cases) {
        use_list(c.list);
        for (auto instructions : {ProbeInstructions::best, ProbeInstructions::avx2, ProbeInstructions::sse2,
                                  ProbeInstructions::portable}) {
            EXPECT_EQ(scan_list(host_path_of(drive.path, "dir.lst"), prepare_search(c.text), ScanOptions{block, instructions}).line,
                      c.chosen)
                << c.list.size() << " bytes, instructions " << static_cast<int>(instructions);
        }
    }
}

TEST_F(Scan, parts_read_at_once_choose_as_one_reading)
{
    // Short lists read in every number of parts, so that a part's edge
    // falls on every byte: inside a line at one of its backslashes, in a
    // byte order mark, before and after a Ctrl-Z, at a last line without a
    // break.
    struct Case {
        std::string list;
        const char* text;
        const char* chosen;
    } cases[] = {
        {"\\a\\b\r\n\\c\r\n", "b", "\\a\\b"},  // a part beginning at "\b" in "\a\b" holds no line
        {"\\a\\b\r\n", "/b.", ""},
        {"\\a\\b\n\\c\n", "b", "\\a\\b"},
        {"\\b1\r\n\\b2\x1A\r\n\\b3\r\n", "b", "\\b2"},
        {"\\b1\r\n\\b2\r\n\\b3\x1A", "b", "\\b3"},  // the list ends in a later part
        {"\\b1\r\n\\b2\r\n\\b3", "b", "\\b3"},
        {"\xEF\xBB\xBF\\b\r\n\\x\r\n", "b", "\\b"},
        {"\\x\\a\r\n\\a\\b\r\n\\ab\r\n\\a\\b\\c\r\n", "a.b", "\\a\\b"},
        {"\\" + std::string(scan_block_minimum(), 'b') + "\r\n\\b\r\n\\" + std::string(scan_block_minimum(), 'b'),
         "b", "\\b"},
    };
    for (const Case& c : cases) {
        use_list(c.list);
        const PreparedSearch search = prepare_search(c.text);
        for (std::size_t parts = 1; parts <= std::min<std::size_t>(c.list.size() + 1, 48); ++parts) {
            const ScanOptions options{.block_size = scan_block_minimum(), .parts = parts};
            ASSERT_EQ(scan_list(drive.path + "/dir.lst", search, options).line, c.chosen)
                << "'" << c.text << "' in " << c.list.size() << " bytes, parts " << parts;
        }
    }
}

TEST(Locale, names_of_the_utf8_character_set)
{
    for (const char* name : {"C.UTF-8", "en_US.UTF-8", "de_DE.utf8", "es_ES.UTF-8@euro", "x.Utf-8"})
        EXPECT_TRUE(locale_names_utf8(name)) << name;
    for (const char* name : {"C", "POSIX", "en_US", "de_DE.ISO-8859-1", "UTF-8", "en_US.UTF-16", ""})
        EXPECT_FALSE(locale_names_utf8(name)) << name;
}

}  // namespace
