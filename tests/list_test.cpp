// The candidates of a search: in-process against the list scan and a naive
// reading of the rules on generated lists, then kaz-shell list as a program
// (its forms, statuses and completion words) and against the program's own
// choice on a real tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cmdfile/lines.h"
#include "helpers.h"
#include "search/list_scan.h"
#include "search/matcher.h"

namespace {

std::vector<std::string> candidates_of(const std::string& list, std::string_view text)
{
    std::vector<std::string> found;
    for_each_candidate(list, prepare_search(text), [&](std::string_view line) {
        found.emplace_back(line);
        return true;
    });
    return found;
}

// The rules read the plainest way: the text before the first Ctrl-Z, cut at
// line feeds, one CR dropped, the matcher's verdict on each line that could
// name a directory; the last first for a plain text.
std::vector<std::string> naive_candidates(const std::string& bytes, std::string_view text)
{
    const PreparedSearch search = prepare_search(text);
    const std::string_view all = std::string_view(bytes).substr(0, bytes.find('\x1a'));
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at <= all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.size() >= 4096 || line[0] != '\\' || line.find('\0') != std::string_view::npos) continue;
        if (line_matches(line, search)) found.emplace_back(line);
    }
    if (!search.wildcard) std::reverse(found.begin(), found.end());
    return found;
}

// A list of the odd kinds a list not written by kaz may hold, long enough
// to span several blocks of the reading: one line in odd_every is odd.
std::string generated_list(std::mt19937& random, int lines, int odd_every, bool ctrl_z)
{
    const std::vector<std::string> names = {"a", "b", "ab", "AB", "ba", "Doc", "docs", "x", "Games", "id"};
    std::string list;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < lines; ++i) {
        const int kind = pick(odd_every);
        if (kind == 0 && pick(2) == 0) list += std::string(4000 + pick(70000), 'a');  // longer than a path, or a block
        else if (kind == 0)  // a block's worth, then what would be a line of its own
            list += std::string(64 * 1024, 'x') + "\\ab\\docs";
        else if (kind == 1) list += "a\\b";                           // names no directory
        else if (kind == 2) list += std::string("\\a\0b", 4);       // a NUL
        else if (kind == 3 && ctrl_z && i > lines / 2) list += '\x1a';  // ends the list
        else if (kind == 4) list += "";                               // an empty line
        else
            for (int depth = 1 + pick(4); depth > 0; --depth) (list += '\\') += names[static_cast<std::size_t>(pick(10))];
        list += pick(3) == 0 ? "\n" : "\r\n";
    }
    if (pick(2) == 0) list += "\\ab\\docs";  // a last line without a break
    return list;
}

TEST(Candidates, follow_the_rules_in_rank_order_and_the_first_is_what_the_scan_chooses)
{
    TempDir dir;
    const std::string list = dir.path + "/dir.lst";
    const std::vector<std::string> texts = {"a",  "b",   "ab",  "A",   "docs", "a\\b", "/a",  "/ab", "a.b", "a.",
                                            "/.b", "",   ".x",  "b/a", "zz",   "games.id", "//a", "AB.DOC"};
    std::mt19937 random(12);
    for (int round = 0; round < 24; ++round) {
        const bool big = round % 3 == 0;
        const std::string bytes = generated_list(random, big ? 30000 : 400, big ? 3000 : 40, round % 2 == 1);
        write_file(list, bytes);
        for (const std::string& text : texts) {
            const std::vector<std::string> found = candidates_of(list, text);
            ASSERT_EQ(found, naive_candidates(bytes, text)) << "round " << round << ", text '" << text << "'";
            const ScanResult chosen = scan_list(list, prepare_search(text));
            ASSERT_EQ(chosen.kind == ScanResult::Kind::chosen, !found.empty()) << text;
            if (!found.empty()) {
                ASSERT_EQ(found.front(), chosen.line) << "round " << round << ", text '" << text << "'";
            }
        }
    }
}

TEST(Candidates, stop_when_asked_and_a_missing_list_is_missing)
{
    TempDir dir;
    const std::string list = dir.path + "/dir.lst";
    write_file(list, "\\a\r\n\\b\\a\r\n\\c\\a\r\n");
    std::vector<std::string> taken;
    EXPECT_EQ(for_each_candidate(list, prepare_search("a"),
                                 [&](std::string_view line) {
                                     taken.emplace_back(line);
                                     return taken.size() < 2;
                                 }),
              CandidateScan::read);
    EXPECT_EQ(taken, (std::vector<std::string>{"\\c\\a", "\\b\\a"}));
    EXPECT_EQ(for_each_candidate(dir.path + "/none", prepare_search("a"), [](std::string_view) { return true; }),
              CandidateScan::missing);
}

// ---- kaz-shell list as a program --------------------------------------------

struct List : testing::Test {
    DriveFixture f;
    List()
    {
        // The example list of the rules, on C; a small one on D.
        write_file(f.c + "/dir.lst", "\\GAMES\r\n\\GAMES\\DOOM\r\n\\GAMES\\ID\\DOOM\r\n\\WORK\\DOOM\r\n\\OLD\\GAMES\r\n");
        write_file(f.d + "/dir.lst", "\\Work\r\n\\Work\\Docs\r\n");
    }
    ProcessResult list(const std::vector<std::string>& args, const std::string& cwd = "")
    {
        std::vector<std::string> all = {"list"};
        all.insert(all.end(), args.begin(), args.end());
        RunOptions in;
        in.cwd = cwd.empty() ? f.c : cwd;
        return run_process(KAZ_SHELL_BINARY, all, f.env, in);
    }
};

TEST_F(List, prints_every_candidate_best_first_in_the_forms_asked_for)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"doom"}, f.c + "/WORK/DOOM\n" + f.c + "/GAMES/ID/DOOM\n" + f.c + "/GAMES/DOOM\n"},
        {{"games"}, f.c + "/OLD/GAMES\n" + f.c + "/GAMES\n"},
        {{"/games"}, f.c + "/GAMES\n"},
        {{"games.doom"}, f.c + "/GAMES/DOOM\n" + f.c + "/GAMES/ID/DOOM\n"},
        {{"id/doom"}, f.c + "/GAMES/ID/DOOM\n"},
        {{"d.docs"}, f.d + "/Work/Docs\n"},
        {{"--drive-form", "doom"}, "C:\\WORK\\DOOM\nC:\\GAMES\\ID\\DOOM\nC:\\GAMES\\DOOM\n"},
        {{"--drive-form", "d."}, "D:\\Work\\Docs\nD:\\Work\n"},
        {{"--show-drive", "d.work"}, "D:\t" + f.d + "/Work\n"},
        {{"--show-drive", "--drive-form", "games"}, "C:\tC:\\OLD\\GAMES\nC:\tC:\\GAMES\n"},
        {{"--limit", "1", "doom"}, f.c + "/WORK/DOOM\n"},
        {{"--limit", "2", "games.doom"}, f.c + "/GAMES/DOOM\n" + f.c + "/GAMES/ID/DOOM\n"},
        {{"--", "doom"}, f.c + "/WORK/DOOM\n" + f.c + "/GAMES/ID/DOOM\n" + f.c + "/GAMES/DOOM\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = list(c.args);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "");
    }
    // The current drive is the one the working directory is on.
    make_dirs(f.d, {"Work"});
    EXPECT_EQ(list({"--drive-form", "work"}, f.d + "/Work").out, "D:\\Work\n");
}

TEST_F(List, exits_1_when_nothing_matches_or_there_is_nothing_to_read_and_2_for_usage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // its beginning
    } cases[] = {
        {{"zzz"}, 1, ""},
        {{"q.games"}, 1, "kaz-shell: drive Q is unavailable\n"},
        {{}, 2, "kaz-shell: list needs a search argument\nusage: kaz-shell list"},
        {{"a", "b"}, 2, "kaz-shell: list takes one search argument\n"},
        {{"--bold", "a"}, 2, "kaz-shell: unknown option or bad --limit\n"},
        {{"--limit", "0", "a"}, 2, "kaz-shell: unknown option or bad --limit\n"},
        {{"--limit", "x", "a"}, 2, "kaz-shell: unknown option or bad --limit\n"},
        {{"-m"}, 2, "kaz-shell: that argument is a switch or a move up for kaz, not a search\n"},
        {{".."}, 2, "kaz-shell: that argument is a switch or a move up for kaz, not a search\n"},
        {{std::string(4096, 'a')}, 2, "kaz-shell: search text is too long\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = list(c.args);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    }
    // Candidates that cannot be written (a full disk) are a failure, said.
    RunOptions in_c;
    in_c.cwd = f.c;
    ProcessResult r = run_process("/bin/sh", {"-c", "exec \"$0\" list games > /dev/full", KAZ_SHELL_BINARY}, f.env, in_c);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kaz-shell: couldn't write the candidates\n");
    auto env = f.env;
    env["KAZ_DRIVES"] = "C=relative";
    r = run_process(KAZ_SHELL_BINARY, {"list", "games"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kaz-shell: invalid drive map entry 'C=relative' in KAZ_DRIVES\n");
    // A drive whose root has gone is unavailable, named or current: there is
    // no list that kaz -m could compile there.
    env["KAZ_DRIVES"] = "C=" + f.base.path + "/gone:D=" + f.d;
    RunOptions outside;
    outside.cwd = f.base.path;
    for (const auto& [text, letter] : {std::pair{"c.games", "C"}, {"games", "C"}}) {
        r = run_process(KAZ_SHELL_BINARY, {"list", text}, env, outside);
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_EQ(r.err, std::string("kaz-shell: drive ") + letter + " is unavailable\n") << text;
    }
}

TEST_F(List, reads_the_list_only_never_compiling_or_asking)
{
    make_dirs(f.c, {"Games"});
    std::remove((f.c + "/dir.lst").c_str());
    const ProcessResult r = list({"games"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kaz-shell: couldn't read directory list '" + f.c + "/dir.lst' (kaz -m compiles it)\n");
    EXPECT_FALSE(exists(f.c + "/dir.lst"));
}

// A list not written by kaz may hold lines a jump refuses: they lead off the
// drive, or name nothing there. The jump passes them by as the list does.
TEST_F(List, lines_that_lead_off_the_drive_are_never_printed_offered_or_chosen)
{
    make_dirs(f.c, {"Work/secret", "x/secret"});
    write_file(f.c + "/dir.lst", "\\Work\\secret\r\n\\..\\outside\\secret\r\n\\a\\..\\..\\b\\secret\r\n"
                                 "\\.\\secret\r\n\\w/../../secret\r\n\\x\\\\secret\r\n");
    const std::string good = f.c + "/Work/secret";
    EXPECT_EQ(list({"secret"}).out, good + "\n");
    EXPECT_EQ(list({"--limit", "1", "secret"}).out, good + "\n");
    EXPECT_EQ(list({"--complete", "secret"}).out, "secret\t" + good + "\n");
    const ProcessResult jumped = run_kaz(f, {"secret"});
    EXPECT_EQ(jumped.status, 1) << jumped.out;  // found, with no recompile
    EXPECT_EQ(f.appended(), directory_line("\\Work\\secret") + "\r\n");
}

TEST_F(List, shows_control_characters_escaped_on_a_terminal_and_as_they_are_to_a_program)
{
    write_file(f.c + "/dir.lst", "\\x\x1b]0;t\x07y\r\n");
    EXPECT_EQ(list({"--drive-form", "x"}).out, "C:\\x\x1b]0;t\x07y\n");
    PtyProcess on_terminal({"list", "--drive-form", "x"}, f.env, f.c, KAZ_SHELL_BINARY);
    EXPECT_TRUE(on_terminal.wait_for("C:\\x\\x1b]0;t\\x07y\r\n")) << on_terminal.seen;
    EXPECT_EQ(on_terminal.finish(), 0);
}

TEST_F(List, completion_words_are_last_names_or_whole_paths_where_a_name_would_not_do)
{
    write_file(f.c + "/dir.lst",
               "\\Work\\Docs\r\n\\Old\\docs\r\n\\Documents\r\n\\v1.2\r\n\\-mine\r\n\\Games\r\n\\Games\\Id\r\n\\My Docs\r\n"
               "\\Tab\tbed\r\n\\Tables\r\n\\x\ty\\Tabs\r\n\\A\\Notes\r\n\\B\\Notes2\r\n\\Manual\r\n\\Manuals\r\n");
    struct Case {
        const char* argument;
        std::vector<std::string> words;
    } cases[] = {
        // docs repeats (A to Z matched without case): its paths; the others by name.
        {"doc", {"My Docs", "Documents", "/Old/docs", "/Work/Docs"}},
        {"v1", {"/v1.2"}},     // a period would make a wildcard text
        {"min", {"/-mine"}},   // a leading dash a switch
        {"/gam", {"/Games"}},  // a path typed: paths offered
        {"es/i", {"/Games/Id"}},
        {"d.wo", {"d.Work"}},  // the drive as typed
        {"D.wo", {"D.Work"}},
        {"d.docs", {"d./Old/docs", "d./Work/Docs"}},
        // A word the line would cut at its tab is not offered; a path may hold one.
        {"tab", {"Tabs", "Tables"}},
        // A word is offered only where typing it goes: "Notes" would reach
        // Notes2, so \A\Notes gets its path; nothing typed reaches \Manual.
        {"note", {"Notes2", "/A/Notes"}},
        {"manual", {"Manuals"}},
    };
    write_file(f.d + "/dir.lst", "\\Work\r\n\\Work\\Docs\r\n\\Old\\docs\r\n");
    for (const Case& c : cases) {
        const ProcessResult r = list({"--complete", c.argument});
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < r.out.size()) {
            const std::size_t end = r.out.find('\n', at);
            words.push_back(r.out.substr(at, r.out.find('\t', at) - at));
            at = end + 1;
        }
        EXPECT_EQ(words, c.words) << c.argument << "\n" << r.out;
        EXPECT_EQ(r.status, 0) << c.argument;
    }
    EXPECT_EQ(list({"--complete", "id"}).out, "Id\t" + f.c + "/Games/Id\n");
    EXPECT_EQ(list({"--complete", "--limit", "1", "doc"}).out, "My Docs\t" + f.c + "/My Docs\n");
    EXPECT_EQ(list({"--complete", "zzz"}).status, 1);
}

TEST_F(List, names_beyond_a_to_z_fold_as_the_jump_folds_them)
{
    write_file(f.c + "/dir.lst", "\\M\xC3\xBAsica\r\n\\\xC3\x9C" "ber Alles\r\n");
    f.env["LANG"] = "C.UTF-8";
    EXPECT_EQ(list({"M\xC3\x9ASICA"}).out, f.c + "/M\xC3\xBAsica\n");
    EXPECT_EQ(list({"\xC3\xBC" "ber"}).out, f.c + "/\xC3\x9C" "ber Alles\n");
    f.env["LANG"] = "C";
    EXPECT_EQ(list({"M\xC3\x9ASICA"}).status, 1);
}

// The first candidate is the directory a jump chooses, on a real tree the
// program compiled, whatever the text.
TEST_F(List, the_first_candidate_is_where_the_program_jumps)
{
    make_dirs(f.c, {"Tree"});
    make_wide_tree(f.c + "/Tree", 1500);
    make_dirs(f.c, {"Games/Id/Doom", "Work/Doom", "Old/Games", "My Docs/R&D", "100%/data_1"});
    make_wide_tree(f.d, 500);
    ASSERT_EQ(run_kaz(f, {"-m", "-md"}).status, 0);
    for (const std::string text : {"doom", "games", "/games", "data_1", "Dir1", "dir.1", "data_2.Dir", "r&d", "ta_2",
                                   "id/doom", "/tree/data", "d.data_4", "d.dir", "d.", "ata_1.", "tree.0.1"}) {
        const ProcessResult listed = list({"--drive-form", "--limit", "1", text});
        ASSERT_EQ(listed.status, 0) << text << listed.err;
        write_file(f.cmd, first_line);
        ASSERT_EQ(run_kaz(f, {text}).status, 1) << text;  // found
        const std::string chosen = listed.out.substr(2, listed.out.size() - 3);
        const std::string drive = text.size() > 1 && text[1] == '.' ? drive_line(text[0]) + "\r\n" : "";
        EXPECT_EQ(f.appended(), drive + directory_line(chosen) + "\r\n") << text;
    }
}

}  // namespace
