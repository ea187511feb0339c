// The POSIX platform layer, run for real on temporary trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>

#include "helpers.h"
#include "platform/platform.h"

namespace {

std::string canonical(const std::string& path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? real : path;
}

std::string working_directory()
{
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? here : "";
}

// Loads a drive map with the working directory at cwd.
const char* load_map(const std::string& map, const std::string& cwd)
{
    if (map.empty()) unsetenv("KAZ_DRIVES");
    else setenv("KAZ_DRIVES", map.c_str(), 1);
    if (chdir(cwd.c_str()) != 0) ADD_FAILURE() << "chdir " << cwd;
    return load_drive_map();
}

struct Drives : testing::Test {
    DriveFixture f;
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ~Drives() override
    {
        setenv("HOME", saved_home.c_str(), 1);
        unsetenv("KAZ_DRIVES");
        if (chdir("/") != 0) {}
    }
};

TEST_F(Drives, default_map_is_one_drive_c_at_home_or_at_the_file_system_root)
{
    setenv("HOME", f.home.c_str(), 1);
    ASSERT_EQ(load_map("", f.home), nullptr);
    EXPECT_EQ(get_current_drive(), 3);
    char host[kaz_path_size];
    ASSERT_TRUE(make_host_path("c:\\dir.lst", host, sizeof host));
    EXPECT_EQ(std::string(host), canonical(f.home) + "/dir.lst");
    EXPECT_FALSE(make_host_path("d:\\dir.lst", host, sizeof host));

    unsetenv("HOME");
    ASSERT_EQ(load_map("", f.home), nullptr);
    ASSERT_TRUE(make_host_path("\\dir.lst", host, sizeof host));
    EXPECT_STREQ(host, "/dir.lst");
}

TEST_F(Drives, malformed_entries_are_named)
{
    struct Case {
        std::string map, entry;
    } cases[] = {
        {"C=" + f.c + ":=/tmp", "=/tmp"},
        {"C=" + f.c + ":D=relative", "D=relative"},
        {"C=" + f.c + ":c=" + f.d, "c=" + f.d},
        {"CD=/tmp", "CD=/tmp"},
        {"7=/tmp", "7=/tmp"},
    };
    for (const Case& c : cases) {
        const char* bad = load_map(c.map, f.c);
        ASSERT_NE(bad, nullptr) << c.map;
        EXPECT_EQ(std::string(bad), c.entry);
    }
}

TEST_F(Drives, start_drive_is_the_deepest_root_holding_the_working_directory)
{
    make_dirs(f.c, {"inner/deeper"});
    std::string map = "C=" + f.c + ":E=" + f.c + "/inner:D=" + f.d;
    ASSERT_EQ(load_map(map, f.c + "/inner/deeper"), nullptr);
    EXPECT_EQ(get_current_drive(), 5);
    ASSERT_TRUE(change_directory("\\deeper"));  // E's own directory is \deeper already
    ASSERT_EQ(load_map(map, f.c), nullptr);
    EXPECT_EQ(get_current_drive(), 3);
    // Outside every root: the first drive of the map, at its root.
    ASSERT_EQ(load_map("D=" + f.d + ":C=" + f.c, f.home), nullptr);
    EXPECT_EQ(get_current_drive(), 4);
    set_current_drive(4);
    EXPECT_EQ(working_directory(), canonical(f.d));
}

TEST_F(Drives, each_drive_keeps_its_own_current_directory)
{
    make_dirs(f.c, {"GAMES/ID"});
    make_dirs(f.d, {"WORK", "DATA"});
    ASSERT_EQ(load_map("C=" + f.c + ":D=" + f.d, f.c), nullptr);
    ASSERT_TRUE(change_directory("\\GAMES\\ID"));
    EXPECT_EQ(working_directory(), canonical(f.c) + "/GAMES/ID");

    // A path naming another drive sets that drive's directory and leaves the process here.
    ASSERT_TRUE(change_directory("d:\\WORK"));
    EXPECT_EQ(working_directory(), canonical(f.c) + "/GAMES/ID");
    set_current_drive(4);
    EXPECT_EQ(get_current_drive(), 4);
    EXPECT_EQ(working_directory(), canonical(f.d) + "/WORK");
    set_current_drive(3);
    EXPECT_EQ(working_directory(), canonical(f.c) + "/GAMES/ID");

    // Unknown drives and missing directories change nothing.
    set_current_drive(drive_number('q'));
    set_current_drive(drive_number('#'));
    EXPECT_EQ(get_current_drive(), 3);
    EXPECT_FALSE(change_directory("\\NONE"));
    EXPECT_FALSE(change_directory("q:\\"));
    EXPECT_FALSE(change_directory("\\GAMES\\..\\.."));  // a path never leaves its drive
    EXPECT_EQ(working_directory(), canonical(f.c) + "/GAMES/ID");
}

TEST_F(Drives, drive_numbers_fold_only_a_to_z)
{
    EXPECT_EQ(drive_number('a'), 1);
    EXPECT_EQ(drive_number('D'), 4);
    EXPECT_EQ(drive_number('z'), 26);
    EXPECT_EQ(drive_number('1'), '1' - 64);
    EXPECT_EQ(drive_number('#'), '#' - 64);
}

std::vector<std::pair<std::string, bool>> enumerate(const char* pattern)
{
    std::vector<std::pair<std::string, bool>> entries;
    DirEntry entry;
    FindHandle* handle = find_first(pattern, file_directory, &entry);
    if (!handle) return entries;
    do entries.emplace_back(entry.name, (entry.attributes & file_directory) != 0);
    while (find_next(handle, &entry));
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(Drives, enumeration_returns_real_directories_and_files_but_no_hidden_names)
{
    make_dirs(f.c, {"A/B", ".config", "Listed", "Shown"});
    write_file(f.c + "/file", "x");
    write_file(f.c + "/.hidden", "Listed\r\nnot-here\n");
    if (symlink("A", (f.c + "/link").c_str()) != 0) FAIL();
    ASSERT_EQ(load_map("C=" + f.c, f.c), nullptr);
    std::vector<std::pair<std::string, bool>> expected = {
        {".", true}, {"..", true}, {"A", true}, {"Shown", true}, {"file", false}, {"link", false}};
    EXPECT_EQ(enumerate("\\*.*"), expected);
    EXPECT_EQ(enumerate("c:\\A\\*.*").size(), 3u);
    EXPECT_TRUE(enumerate("\\missing\\*.*").empty());
}

TEST_F(Drives, enumeration_does_not_cross_into_other_file_systems)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line, proc_line;
    while (std::getline(mounts, line))
        if (line.find(" /proc ") != std::string::npos) proc_line = line;
    if (proc_line.empty()) GTEST_SKIP() << "no /proc mount here";
    ASSERT_EQ(load_map("C=/", "/"), nullptr);
    auto entries = enumerate("\\*.*");
    auto proc = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.first == "proc"; });
    ASSERT_NE(proc, entries.end());
    EXPECT_FALSE(proc->second);
    auto etc = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.first == "etc"; });
    ASSERT_NE(etc, entries.end());
    EXPECT_TRUE(etc->second);
}

TEST_F(Drives, hidden_attribute_round_trip_keeps_the_other_lines_of_dot_hidden)
{
    write_file(f.c + "/dir.lst", "");
    write_file(f.c + "/.hidden", "keep one\nkeep two\n");
    ASSERT_EQ(load_map("C=" + f.c, f.c), nullptr);
    EXPECT_EQ(get_file_attributes("\\dir.lst"), 0);
    ASSERT_TRUE(set_file_attributes("\\dir.lst", file_hidden));
    EXPECT_EQ(get_file_attributes("\\dir.lst"), static_cast<int>(file_hidden));
    EXPECT_EQ(read_file(f.c + "/.hidden"), "keep one\nkeep two\ndir.lst\n");
    EXPECT_EQ(enumerate("\\*.*").size(), 2u);  // only "." and ".."
    ASSERT_TRUE(set_file_attributes("\\dir.lst", file_hidden));
    ASSERT_TRUE(set_file_attributes("c:\\dir.lst", file_normal));
    EXPECT_EQ(read_file(f.c + "/.hidden"), "keep one\nkeep two\n");
    EXPECT_FALSE(set_file_attributes("\\missing", file_hidden));
    EXPECT_EQ(get_file_attributes("\\missing"), -1);
    // No .hidden of ours is left behind once nothing in it is hidden.
    std::remove((f.c + "/.hidden").c_str());
    ASSERT_TRUE(set_file_attributes("\\dir.lst", file_hidden));
    ASSERT_TRUE(set_file_attributes("\\dir.lst", file_normal));
    EXPECT_FALSE(exists(f.c + "/.hidden"));
}

TEST_F(Drives, text_streams_write_cr_lf_and_read_it_back_as_one_break)
{
    ASSERT_EQ(load_map("C=" + f.c, f.c), nullptr);
    TextStream* out = text_open("\\t.txt", "wt");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(text_write(out, "one\ntwo"));
    EXPECT_TRUE(text_put_char(out, '\n'));
    EXPECT_TRUE(text_close(out));
    EXPECT_EQ(read_file(f.c + "/t.txt"), "one\r\ntwo\r\n");

    write_file(f.c + "/t.txt", "a\r\nlone\rcr\nno break");
    TextStream* in = text_open("c:\\t.txt", "rt");
    ASSERT_NE(in, nullptr);
    char line[8];
    std::vector<std::string> lines;
    while (text_read_line(in, line, sizeof line)) lines.push_back(line);
    text_close(in);
    // A line longer than the buffer comes back in pieces; a lone CR is data.
    std::vector<std::string> expected = {"a\n", "lone\rcr", "\n", "no brea", "k"};
    EXPECT_EQ(lines, expected);
}

TEST_F(Drives, ctrl_z_ends_a_text_file_and_cr_lf_split_across_reads_is_one_break)
{
    ASSERT_EQ(load_map("C=" + f.c, f.c), nullptr);
    write_file(f.c + "/t.txt", "abc\r\nd\x1A" "after\r\n");
    TextStream* in = text_open("\\t.txt", "rt");
    char line[5];
    std::vector<std::string> lines;
    while (text_read_line(in, line, sizeof line)) lines.push_back(line);
    text_close(in);
    std::vector<std::string> expected = {"abc\n", "d"};
    EXPECT_EQ(lines, expected);

    // A CR LF whose CR ends one filling of the stream's buffer and whose LF
    // starts the next is still one line break.
    write_file(f.c + "/t.txt", std::string(4095, 'a') + "\r\nb\r\n");
    in = text_open("\\t.txt", "rt");
    std::vector<char> big(8192);
    ASSERT_EQ(text_read_line(in, big.data(), big.size()), 4096u);
    EXPECT_EQ(std::string(big.data()), std::string(4095, 'a') + "\n");
    ASSERT_EQ(text_read_line(in, big.data(), big.size()), 2u);
    EXPECT_STREQ(big.data(), "b\n");
    text_close(in);
    EXPECT_EQ(text_open("\\none.txt", "rt"), nullptr);
    EXPECT_EQ(text_open("\\none.txt", "r+t"), nullptr);
}

TEST_F(Drives, a_temporary_stream_replaces_its_file_only_when_published)
{
    ASSERT_EQ(load_map("C=" + f.c, f.c), nullptr);
    write_file(f.c + "/dir.lst", "old\r\n");
    TextStream* discarded = text_create_beside("\\dir.lst");
    text_write(discarded, "half");
    text_close(discarded);  // closing without publishing removes it
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "old\r\n");
    TextStream* fresh = text_create_beside("\\dir.lst");
    text_write(fresh, "new\n");
    EXPECT_TRUE(text_publish(fresh, "\\dir.lst"));
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "new\r\n");
    EXPECT_EQ(list_names(f.c), std::vector<std::string>{"dir.lst"});
}

// The key reader, through the question the tool asks after a failed search.
struct Keys : testing::Test {
    DriveFixture f;
    Keys()
    {
        make_dirs(f.c, {"GAMES"});
        run_kaz(f, {"-m"});
    }
};

bool terminal_is_canonical_with_echo(int master)
{
    struct termios mode;
    return tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
}

TEST_F(Keys, the_answer_is_not_echoed_and_a_key_typed_before_the_question_is_discarded)
{
    // n is typed before the tool starts: it must not answer the question.
    PtyProcess kaz({f.cmd, "zzz"}, f.env, f.c, KAZ_BINARY, "n");
    ASSERT_TRUE(kaz.wait_for("KAZ: recompile and retry [Y/n]: "));
    kaz.send("y");
    ASSERT_TRUE(kaz.wait_for("KAZ: match not found"));
    EXPECT_EQ(kaz.finish(), 0);
    EXPECT_NE(kaz.seen.find("[Y/n]: Y\r\nKAZ: compiling directory list\r\n"), std::string::npos) << kaz.seen;
    EXPECT_EQ(kaz.seen.find("]: y"), std::string::npos);
    EXPECT_TRUE(terminal_is_canonical_with_echo(kaz.master));
}

TEST_F(Keys, ctrl_c_at_the_question_ends_the_run_as_a_signal_and_restores_the_terminal)
{
    PtyProcess kaz({f.cmd, "zzz"}, f.env, f.c);
    ASSERT_TRUE(kaz.wait_for("[Y/n]: "));
    kaz.send("\x03");
    EXPECT_EQ(kaz.finish(), -SIGINT);
    EXPECT_TRUE(terminal_is_canonical_with_echo(kaz.master));
    EXPECT_EQ(f.appended(), "");
}

TEST_F(Keys, the_rest_of_an_arrow_key_does_not_leak_into_the_shell)
{
    PtyProcess kaz({f.cmd, "zzz"}, f.env, f.c);
    ASSERT_TRUE(kaz.wait_for("[Y/n]: "));
    kaz.send("\x1b[A");
    ASSERT_TRUE(kaz.wait_for("KAZ: match not found"));
    EXPECT_EQ(kaz.finish(), 0);
    EXPECT_EQ(kaz.seen.find("[A"), std::string::npos) << kaz.seen;
}

TEST_F(Keys, without_a_terminal_the_answer_is_no)
{
    RunResult r = run_kaz(f, {"zzz"});
    EXPECT_EQ(r.out, "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
