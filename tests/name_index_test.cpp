// The name index beside a list: on generated lists it gives the list scan's
// choice wherever it answers, under either rule, and it answers every plain
// text without a backslash; a changed byte anywhere it is read never
// changes a choice; it is never written over a file that is not an index. What a
// change to the list's files and a compile do to it is in
// name_index_compile_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "dirlist/name_index.h"
#include "fixtures.h"
#include "listformat/list_format.h"
#include "name_index_fixture.h"
#include "platform/limits.h"
#include "search/list_scan.h"
#include "search/name_index_search.h"
#include "search/search_text.h"

namespace {

struct Random {
    unsigned seed;
    unsigned next(unsigned range)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    }
};

// The index's answer for a text as the scan of the list gives it, under the
// usual rule and under the preference for an exact name; a failure where
// they differ or an index that should answer did not.
void expect_scan_s_choice(const std::string& list, const std::string& typed, NameEncoding names)
{
    for (const bool prefer : {false, true}) {
        PreparedSearch search = prepare_search(typed, names);
        search.prefer_exact = prefer;
        const std::optional<ScanResult> indexed = choose_by_name_index(list, search);
        if (search.wildcard || search.spans_names) {
            EXPECT_FALSE(indexed) << "'" << typed << "': a text the index cannot answer";
            return;
        }
        ASSERT_TRUE(indexed) << "'" << typed << "'";
        const ScanResult scan = scanned(list, search);
        EXPECT_EQ(indexed->line, scan.line) << "'" << typed << "'" << (prefer ? ", preferring" : "");
        EXPECT_EQ(indexed->kind, scan.kind) << "'" << typed << "'" << (prefer ? ", preferring" : "");
    }
}

// Lists of a few thousand lines whose last names come from a small pool,
// so that they repeat, in mixed case and beyond ASCII, with the odd lines
// the scan passes by mixed in: empty ones, no leading backslash, a NUL,
// lines at the length limit and past it, a CR inside a name, LF alone, and
// sometimes a last line without a break.
struct ListMaker {
    Random random;
    std::vector<std::string> pool;

    explicit ListMaker(unsigned seed, int names = 150) : random{seed}
    {
        const std::vector<std::string> pieces = {"a", "b", "A", "B", "\xC3\xBA", "\xC3\x9A", "\xC3\x9F",
                                                 "\xE1\xBA\x9E", "x", "\xC3", "k", "\xE2\x84\xAA"};
        for (int i = 0; i < names; ++i) {
            std::string name;
            for (unsigned n = 1 + random.next(5); n > 0; --n) name += pieces[random.next(unsigned(pieces.size()))];
            pool.push_back(name);
        }
    }
    const std::string& name() { return pool[random.next(unsigned(pool.size()))]; }
    std::string line()
    {
        switch (random.next(40)) {
        case 0: return "";
        case 1: return name();
        case 2: return "\\" + name() + '\0' + name();
        case 3: {
            const std::string last = name();
            return std::string("\\").append(kaz_path_size - 3 - last.size(), 'q').append("\\").append(last);  // at the limit
        }
        case 4: return "\\" + std::string(kaz_path_size, 'q') + "\\" + name();  // past it
        case 5: return "\\" + name() + "\r" + name();
        case 6: return "\\" + name();
        default: break;
        }
        std::string path;
        for (unsigned depth = 1 + random.next(4); depth > 0; --depth) path += "\\" + name();
        return path;
    }
    std::string list()
    {
        std::string bytes;
        for (unsigned i = 1500 + random.next(1500); i > 0; --i) bytes += line() + (random.next(4) == 0 ? "\n" : "\r\n");
        if (random.next(2)) bytes += "\\" + name() + "\\" + name();
        return bytes;
    }
    std::string text()
    {
        switch (random.next(12)) {
        case 0: return "";
        case 1: return "/";
        case 2: return "/" + name();
        case 3: return name() + "." + name();  // a wildcard text
        case 4: return name() + "/" + name();  // a text that spans names
        case 5: return "zzz";
        default: return name().substr(0, 1 + random.next(4));
        }
    }
};

TEST_F(NameIndex, gives_the_scan_s_choice_on_generated_lists_for_any_block_the_list_is_read_in)
{
    ListMaker lists(2024);
    for (int round = 0; round < 6; ++round) {
        write_file(list, lists.list());
        std::vector<std::string> texts = {"", "/", "zzz"};
        for (int t = 0; t < 30; ++t) texts.push_back(lists.text());
        for (std::size_t block : {std::size_t{1}, kaz_path_size + 7, std::size_t{5000}, std::size_t{256 * 1024}}) {
            ASSERT_TRUE(index_list(list, block)) << "round " << round << ", block " << block;
            for (const std::string& typed : texts) {
                expect_scan_s_choice(list, typed, NameEncoding::utf8);
                expect_scan_s_choice(list, typed, NameEncoding::single_byte);
            }
        }
    }
}

// Far more last names than a compile keeps in mind at once: names met again
// after it forgot them are written again, and the latest still comes first.
TEST_F(NameIndex, gives_the_scan_s_choice_over_more_names_than_a_compile_keeps_in_mind)
{
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        if (i % 997 == 0) bytes += "\\top" + std::to_string(i) + "\r\n";
        bytes += "\\top" + std::to_string(i % 50) + "\\projects\\sources\\n" + std::to_string(i % 70000) + "\r\n";
    }
    write_file(list, bytes);
    ASSERT_TRUE(index_list(list));
    for (const char* typed : {"n0", "n1", "n29999", "n30000", "n69999", "n5", "n1234", "n4", "/top7", "/top99",
                              "/top3", "top", "zzz", "", "/"})
        expect_scan_s_choice(list, typed, NameEncoding::single_byte);
}

// Bytes of the index changed anywhere, a few at a time, into bytes an index
// holds (offset digits, name characters, line feeds) or any byte: a search
// that reads them passes the index by, so every choice is the scan's, while
// damage where a search does not read leaves its answer standing.
TEST_F(NameIndex, a_damaged_index_never_changes_a_choice)
{
    Random random{4711};
    int answered = 0, passed_by = 0;
    for (const int names : {150, 2000}) {
        ListMaker lists(names, names);
        for (int round = 0; round < 3; ++round) {
            write_file(list, lists.list());
            ASSERT_TRUE(index_list(list)) << "round " << round;
            const std::string intact = read_file(index);
            // Most searches end in the last chunk of the names, the latest
            // lines': half the damage falls there.
            const std::optional<NameIndexLayout> layout = read_name_index_header(intact);
            ASSERT_TRUE(layout);
            const auto latest = static_cast<std::size_t>(
                std::max<long long>(static_cast<long long>(name_index_header_size), layout->names_end - 4096));
            const auto latest_size = static_cast<unsigned>(layout->names_end) - static_cast<unsigned>(latest);
            std::vector<std::string> texts = {"", "/", "zzz"};
            for (int t = 0; t < 4; ++t) texts.push_back(lists.text());
            for (int t = 0; t < 5; ++t) texts.push_back(lists.name());  // few names hold a whole one
            std::vector<ScanResult> expected;
            for (const std::string& typed : texts)
                expected.push_back(scanned(list, prepare_search(typed, NameEncoding::utf8)));
            for (int damage = 0; damage < 24; ++damage) {
                std::string bytes = intact;
                for (unsigned n = 1 + random.next(3); n > 0; --n) {
                    const std::size_t at = random.next(2) ? latest + random.next(latest_size)
                                                          : random.next(static_cast<unsigned>(bytes.size()));
                    char value;
                    switch (random.next(4)) {
                    case 0: value = static_cast<char>(0x10 + random.next(16)); break;
                    case 1: {
                        const std::string& name = lists.name();
                        value = name[random.next(static_cast<unsigned>(name.size()))];
                        break;
                    }
                    case 2: value = '\n'; break;
                    default: value = static_cast<char>(random.next(256)); break;
                    }
                    if (value == bytes[at]) value = static_cast<char>(value ^ 1);
                    bytes[at] = value;
                }
                write_file(index, bytes);
                for (std::size_t t = 0; t < texts.size(); ++t) {
                    const std::optional<ScanResult> indexed =
                        choose_by_name_index(list, prepare_search(texts[t], NameEncoding::utf8));
                    if (!indexed) {
                        ++passed_by;
                        continue;
                    }
                    ++answered;
                    EXPECT_EQ(indexed->line, expected[t].line) << "'" << texts[t] << "', damage " << damage;
                    EXPECT_EQ(indexed->kind, expected[t].kind) << "'" << texts[t] << "', damage " << damage;
                }
            }
        }
    }
    EXPECT_GT(answered, 300);
    EXPECT_GT(passed_by, 300);
    // An index read in many windows, each chunk of it decided apart.
    std::string bytes;
    for (int i = 0; i < 60000; ++i)
        bytes += "\\home\\projects\\n" + std::to_string(i % 40000) + (i % 3 ? "\\src" : "") + "\r\n";
    write_file(list, bytes);
    ASSERT_TRUE(index_list(list));
    const std::string intact = read_file(index);
    ASSERT_GT(intact.size(), 3u * 64 * 1024);
    const std::vector<std::string> texts = {"n1", "n39999", "n4", "src", "n123", "zzz"};
    for (int damage = 0; damage < 16; ++damage) {
        std::string damaged = intact;
        damaged[(damage * 7919 * 7919 + 17) % damaged.size()] ^= static_cast<char>(1 + damage % 7);
        write_file(index, damaged);
        for (const std::string& typed : texts) {
            const PreparedSearch search = prepare_search(typed);
            if (const std::optional<ScanResult> indexed = choose_by_name_index(list, search)) {
                EXPECT_EQ(indexed->line, scanned(list, search).line) << typed << ", damage " << damage;
            }
        }
    }
}

// The bytes of one offset rewritten to those of an earlier line with the
// same last name: the record still reads as one, and its line holds what
// the record says.
TEST_F(NameIndex, a_record_pointed_at_an_earlier_line_of_its_name_is_caught)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += "\\Project\\docs\r\n";  // the offsets below have three digits
    std::vector<long long> src;
    for (int i = 0; i < 6; ++i) {
        src.push_back(static_cast<long long>(bytes.size()));
        bytes += "\\Project" + std::to_string(i) + "\\src\r\n";
    }
    write_file(list, bytes);
    ASSERT_TRUE(index_list(list));
    const auto digits = [](long long offset) {
        std::string out;
        for (; offset > 0; offset >>= 4) out.insert(out.begin(), static_cast<char>(0x10 + (offset & 0xF)));
        return out;
    };
    std::string damaged = read_file(index);
    const std::size_t at = damaged.find(digits(src.back()) + "\\src\n");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(digits(src.front()).size(), digits(src.back()).size());
    damaged.replace(at, digits(src.front()).size(), digits(src.front()));
    write_file(index, damaged);
    EXPECT_FALSE(choose_by_name_index(list, prepare_search("src")));
    EXPECT_EQ(scan_list(list, prepare_search("src")).line, "\\Project5\\src");
}

// More distinct last names than a compile keeps in mind at once, each a few
// bytes, so that it is their count, not their bytes, that fills the set.
TEST_F(NameIndex, gives_the_scan_s_choice_over_more_short_names_than_a_compile_counts)
{
    const auto name = [](std::size_t i) {  // 140,000 distinct names of four letters or digits
        const std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string out;
        for (std::size_t n = i * 7919 % (36 * 36 * 36 * 36), k = 0; k < 4; ++k, n /= 36) out += letters[n % 36];
        return out;
    };
    std::string bytes;
    for (std::size_t i = 0; i < 140000; ++i) bytes += "\\home\\projects\\sources\\" + name(i) + "\r\n";
    write_file(list, bytes);
    ASSERT_TRUE(index_list(list));
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{65534}, std::size_t{65535},
                                std::size_t{70000}, std::size_t{131071}, std::size_t{131072}, std::size_t{139999}})
        expect_scan_s_choice(list, name(i), NameEncoding::single_byte);
    for (const char* typed : {"zzz", "9", "ab", "/home"}) expect_scan_s_choice(list, typed, NameEncoding::single_byte);
}

// A top level too large to be kept apart: an anchored text then scans.
TEST_F(NameIndex, an_anchored_text_over_a_top_level_too_large_to_keep_gives_the_scan_s_choice)
{
    std::string bytes;
    char top[32];
    for (int i = 0; i < 70000; ++i) {
        std::snprintf(top, sizeof top, "\\top_level_directory_%05d", i);
        bytes.append(top).append("\r\n");
        for (const char* sub : {"\\src", "\\docs", "\\build"}) bytes.append(top).append(sub).append("\r\n");
    }
    write_file(list, bytes);
    ASSERT_TRUE(index_list(list));
    for (const char* typed : {"/top_level_directory_00005", "/top_level_directory_69999", "/top_level", "/src"}) {
        const PreparedSearch search = prepare_search(typed);
        const ScanResult scan = scanned(list, search);
        if (const std::optional<ScanResult> indexed = choose_by_name_index(list, search)) {
            EXPECT_EQ(indexed->line, scan.line) << typed;
            EXPECT_EQ(indexed->kind, scan.kind) << typed;
        }
        EXPECT_EQ(scan_list(list, search).line, scan.line) << typed;
    }
    EXPECT_EQ(scanned(list, prepare_search("/top_level_directory_00005")).line, "\\top_level_directory_00005");
    // Its header damaged to say that it kept the top level apart after all.
    std::string damaged = read_file(index);
    const std::size_t has_top = std::string_view("kaz name index 2\n").size() + 7 * 21 - 2;
    ASSERT_EQ(damaged.substr(has_top - 19, 21), "00000000000000000000 ");
    damaged[has_top] = '1';
    write_file(index, damaged);
    EXPECT_FALSE(choose_by_name_index(list, prepare_search("/top_level_directory_00005")));
}

TEST_F(NameIndex, a_file_of_its_name_that_is_no_index_is_left_as_it_is)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "\\Projects" + std::to_string(i % 30) + "\\sources\r\n";
    write_file(list, bytes);
    for (const std::string& mine : {std::string("my own notes\n"), std::string("kaz name inde")}) {
        write_file(index, mine);
        EXPECT_FALSE(index_list(list));
        EXPECT_EQ(read_file(index), mine);
        EXPECT_FALSE(choose_by_name_index(list, prepare_search("sources")));
    }
    std::remove(index.c_str());
    ASSERT_TRUE(std::filesystem::create_directory(index));
    EXPECT_FALSE(index_list(list));
    EXPECT_FALSE(choose_by_name_index(list, prepare_search("sources")));
}

}  // namespace
