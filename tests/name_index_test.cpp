// The name index beside a list: on generated lists it gives the list scan's
// choice wherever it answers, and it answers every plain text without a
// backslash; it is never written over a file that is not an index. What a
// change to the list's files and a compile do to it is in
// name_index_compile_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "dirlist/name_index.h"
#include "fixtures.h"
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

// The index's answer for a text as the scan of the list gives it; false,
// after a failure, where they differ or an index that should answer did not.
void expect_scan_s_choice(const std::string& list, const std::string& typed, NameEncoding names)
{
    const PreparedSearch search = prepare_search(typed, names);
    const std::optional<ScanResult> indexed = choose_by_name_index(list, search);
    if (search.wildcard || search.spans_names) {
        EXPECT_FALSE(indexed) << "'" << typed << "': a text the index cannot answer";
        return;
    }
    ASSERT_TRUE(indexed) << "'" << typed << "'";
    const ScanResult scan = scanned(list, search);
    EXPECT_EQ(indexed->line, scan.line) << "'" << typed << "'";
    EXPECT_EQ(indexed->kind, scan.kind) << "'" << typed << "'";
}

// Lists of a few thousand lines whose last names come from a small pool,
// so that they repeat, in mixed case and beyond ASCII, with the odd lines
// the scan passes by mixed in: empty ones, no leading backslash, a NUL,
// lines at the length limit and past it, a CR inside a name, LF alone, and
// sometimes a last line without a break.
struct ListMaker {
    Random random;
    std::vector<std::string> pool;

    explicit ListMaker(unsigned seed) : random{seed}
    {
        const std::vector<std::string> pieces = {"a", "b", "A", "B", "\xC3\xBA", "\xC3\x9A", "\xC3\x9F",
                                                 "\xE1\xBA\x9E", "x", "\xC3", "k", "\xE2\x84\xAA"};
        for (int i = 0; i < 150; ++i) {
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
