// The name index and the changes made to its list's files behind its back
// (by POSIX calls that put a file's times back), and the index a compile of
// the real program writes from the lines of its walk, which ranks an exact
// name first when the environment asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dirlist/name_index.h"
#include "helpers.h"
#include "listformat/list_format.h"
#include "name_index_fixture.h"
#include "search/name_index_search.h"
#include "search/search_text.h"

namespace {

// Each case changes the list (or the index) after the index was made; the
// index is then passed by and the scan's choice stands. Where the change
// gives the list another choice, an index that was used would be caught.
TEST_F(NameIndex, is_passed_by_once_the_list_or_the_index_has_changed)
{
    // The last line becomes the choice for "games" once its xxxxx is games.
    std::string bytes;
    for (int i = 0; i < 299; ++i) bytes += "\\Projects" + std::to_string(i % 30) + "\\sources\\games" + std::to_string(i) + "\r\n";
    bytes += "\\Projects29\\sources\\xxxxx299\r\n";
    std::string later_games = bytes;
    later_games.replace(later_games.rfind("xxxxx"), 5, "games");
    const std::string copy = drive.path + "/copy.lst";
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a line appended by hand", [&] {
             const int fd = open(list.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(write(fd, "\\new\\games\r\n", 12), 12);
             close(fd);
         }},
        {"a line changed in place to the same size, its times put back", [&] {
             struct stat before;
             ASSERT_EQ(stat(list.c_str(), &before), 0);
             const int fd = open(list.c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, later_games.data(), later_games.size(), 0), static_cast<ssize_t>(later_games.size()));
             close(fd);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, list.c_str(), times, 0), 0);
         }},
        {"the list replaced by another file", [&] {
             write_file(copy, later_games);
             ASSERT_EQ(rename(copy.c_str(), list.c_str()), 0);
         }},
        {"the list touched, its bytes as they were", [&] {
             ASSERT_EQ(utimensat(AT_FDCWD, list.c_str(), nullptr, 0), 0);
         }},
        {"the index cut short", [&] { ASSERT_EQ(truncate(index.c_str(), 300), 0); }},
        {"an index of the earlier version, whose records lay latest first", [&] {
             std::string other = read_file(index);
             other[15] = '1';
             const int fd = open(index.c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
             close(fd);
         }},
        {"the index removed", [&] { std::remove(index.c_str()); }},
    };
    for (const Case& c : cases) {
        write_file(list, bytes);
        ASSERT_TRUE(index_list(list)) << c.what;
        for (const char* typed : {"games", "/projects1"})
            ASSERT_TRUE(choose_by_name_index(list, prepare_search(typed))) << c.what << ": '" << typed << "' before";
        c.change();
        for (const char* typed : {"games", "/projects1"}) {
            const PreparedSearch search = prepare_search(typed);
            EXPECT_FALSE(choose_by_name_index(list, search)) << c.what << ": '" << typed << "'";
            EXPECT_EQ(scan_list(list, search).line, scanned(list, search).line) << c.what << ": '" << typed << "'";
        }
    }
}

TEST_F(NameIndex, none_is_made_where_it_would_not_stand_for_the_list_and_an_older_one_goes)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "\\Projects" + std::to_string(i % 30) + "\\sources\\games" + std::to_string(i % 40) + "\r\n";
    std::string short_names;  // every name its own, each line little longer than its record
    for (int i = 0; i < 300; ++i) short_names.append("\\").append(std::to_string(i)).append("\r\n");
    struct Case {
        const char* what;
        std::string list;
    } cases[] = {
        {"a Ctrl-Z in the list, which ends it for the scan", bytes.substr(0, 2000) + "\x1A" + bytes.substr(2000)},
        {"an index more than half the list's size", short_names},
        {"an empty list", ""},
    };
    for (const Case& c : cases) {
        write_file(list, bytes);
        ASSERT_TRUE(index_list(list)) << c.what;
        write_file(list, c.list);
        EXPECT_FALSE(index_list(list)) << c.what;
        EXPECT_FALSE(exists(index)) << c.what;  // the older index is gone with it
        EXPECT_EQ(list_names(drive.path), (std::vector<std::string>{".hidden", "dir.lst"})) << c.what;
    }
}

// ---- Through the program ---------------------------------------------------

// A drive of 100 projects with the same five folders each: a list whose
// index is small, since its last names repeat.
void make_projects(const std::string& root)
{
    std::vector<std::string> dirs;
    for (int i = 0; i < 100; ++i)
        for (const char* sub : {"src", "docs", "build", "tests", "assets"})
            dirs.push_back("Project" + std::to_string(i) + "/" + sub);
    make_dirs(root, dirs);
}

TEST(NameIndexOfACompile, is_written_hidden_beside_the_list_in_one_step_and_answers)
{
    DriveFixture f;
    make_projects(f.c);
    ProcessResult r = run_kaz(f, {"-m"});
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(list_names(f.c).size(), 100u + 3);  // the projects, dir.lst, dir.idx and .hidden: no temporary file
    EXPECT_EQ(read_file(f.c + "/.hidden"), "dir.lst\ndir.idx\n");
    const std::optional<ScanResult> docs = choose_by_name_index(f.c + "/dir.lst", prepare_search("docs"));
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->line, scanned(f.c + "/dir.lst", prepare_search("docs")).line);
    // Made from the lines as the walk wrote them, it is the index of the
    // list that stands, as one made by reading the list: the same records
    // and chunks, under a header of another list's identity.
    TempDir other;
    write_file(other.path + "/dir.lst", read_file(f.c + "/dir.lst"));
    ASSERT_TRUE(index_list(other.path + "/dir.lst"));
    const std::string walked = read_file(f.c + "/dir.idx"), read_back = read_file(other.path + "/dir.idx");
    EXPECT_GT(walked.size(), name_index_header_size + 500);
    EXPECT_EQ(walked.substr(name_index_header_size), read_back.substr(name_index_header_size));
    // A compile again replaces it, and .hidden stays as it was.
    r = run_kaz(f, {"-m"});
    EXPECT_TRUE(choose_by_name_index(f.c + "/dir.lst", prepare_search("docs")));
    EXPECT_EQ(read_file(f.c + "/.hidden"), "dir.lst\ndir.idx\n");
    EXPECT_EQ(list_names(f.c).size(), 100u + 3);
}

TEST(NameIndexOfACompile, a_named_drive_and_a_stale_choice_go_by_the_index_of_the_list_searched)
{
    DriveFixture f;
    make_projects(f.c);
    make_projects(f.d);
    make_dirs(f.d, {"Project7/src/deep", "Project8/docs/deep"});
    ASSERT_EQ(run_kaz(f, {"-m", "-md"}).status, 0);
    const std::string chosen = scanned(f.d + "/dir.lst", prepare_search("deep")).line;
    ASSERT_TRUE(choose_by_name_index(f.d + "/dir.lst", prepare_search("deep")));
    ProcessResult r = run_kaz(f, {"d.deep"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(f.appended(), "@D:\r\n@CD " + chosen + "\r\n");
    // The chosen directory goes: the list is compiled again, with its index,
    // and the search made again chooses the other.
    std::string host = chosen;
    std::replace(host.begin(), host.end(), '\\', '/');
    ASSERT_EQ(rmdir((f.d + host).c_str()), 0);
    const std::string other = chosen == "\\Project7\\src\\deep" ? "\\Project8\\docs\\deep" : "\\Project7\\src\\deep";
    r = run_kaz(f, {"d.deep"});
    EXPECT_EQ(r.out, "KAZ: directory list requires updating\nKAZ: compiling directory list for D:\n");
    EXPECT_EQ(f.appended(), "@D:\r\n@CD " + other + "\r\n");
    EXPECT_TRUE(choose_by_name_index(f.d + "/dir.lst", prepare_search("deep")));
}

// With KAZ_PREFER_EXACT=1 the directory whose own name is the text comes
// before a later one whose name only holds it: through the index, and
// through the scan where there is none; kaz-shell list ranks it first.
TEST(NameIndexOfACompile, an_exact_name_comes_first_when_the_environment_prefers_it)
{
    DriveFixture f;
    make_projects(f.c);  // enough lines for an index
    make_dirs(f.c, {"Work/mydoc/units/x86_64-linux/mydoc4"});
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    for (const bool indexed : {true, false}) {
        if (!indexed) std::remove((f.c + "/dir.idx").c_str());
        ASSERT_EQ(exists(f.c + "/dir.idx"), indexed);
        run_kaz(f, {"mydoc"});
        EXPECT_EQ(f.appended(), "@CD \\Work\\mydoc\\units\\x86_64-linux\\mydoc4\r\n");
        f.env["KAZ_PREFER_EXACT"] = "1";
        run_kaz(f, {"mydoc"});
        EXPECT_EQ(f.appended(), "@CD \\Work\\mydoc\r\n") << (indexed ? "indexed" : "scanned");
        const ProcessResult listed = run_process(KAZ_SHELL_BINARY, {"list", "--drive-form", "mydoc"}, f.env);
        EXPECT_EQ(listed.out, "C:\\Work\\mydoc\nC:\\Work\\mydoc\\units\\x86_64-linux\\mydoc4\n");
        // Completed, the name alone now leads to it.
        const ProcessResult words = run_process(KAZ_SHELL_BINARY, {"list", "--complete", "myd"}, f.env);
        EXPECT_EQ(words.out,
                  "mydoc4\t" + f.c + "/Work/mydoc/units/x86_64-linux/mydoc4\nmydoc\t" + f.c + "/Work/mydoc\n");
        f.env["KAZ_PREFER_EXACT"] = "yes";  // only 1 asks for it
        run_kaz(f, {"mydoc"});
        EXPECT_EQ(f.appended(), "@CD \\Work\\mydoc\\units\\x86_64-linux\\mydoc4\r\n");
        const ProcessResult usual = run_process(KAZ_SHELL_BINARY, {"list", "--complete", "myd"}, f.env);
        EXPECT_EQ(usual.out,
                  "mydoc4\t" + f.c + "/Work/mydoc/units/x86_64-linux/mydoc4\n/Work/mydoc\t" + f.c + "/Work/mydoc\n");
        f.env.erase("KAZ_PREFER_EXACT");
    }
}

}  // namespace
