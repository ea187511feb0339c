// The directory list as "-m" leaves it on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "helpers.h"
#include "platform/files.h"

namespace {

std::vector<std::string> stray_temporaries(const std::string& root)
{
    std::vector<std::string> names = list_names(root);
    std::erase_if(names, [](const std::string& n) { return n.rfind(".dir.lst.", 0) != 0 && n.rfind(".hidden.", 0) != 0; });
    return names;
}

// A chain of directories depth levels deep below root, each named name, and
// the directories at_the_end in the deepest one (made from their parent, so
// that their paths may be longer than the host takes).
void make_chain(const std::string& root, const std::string& name, int depth, const std::vector<std::string>& at_the_end = {})
{
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        mkdirat(fd, name.c_str(), 0755);
        int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = inner;
    }
    for (const std::string& end : at_the_end) mkdirat(fd, end.c_str(), 0755);
    close(fd);
}

// A tree of varied shape: a random one (each directory under a random
// earlier one, files beside some), a wide one, a broad one (600 directories
// side by side, each with subdirectories: their places in the walk's order
// need more than a byte), deep chains, and the hidden, unknown-hidden and
// left-out names of one directory.
void make_varied_tree(const std::string& root)
{
    std::vector<std::string> directories = {root + "/Random"};
    mkdir(directories[0].c_str(), 0755);
    std::minstd_rand random(11);
    for (int made = 0; made < 3000; ++made) {
        const std::string path = directories[random() % directories.size()] + "/d" + std::to_string(made);
        mkdir(path.c_str(), 0755);
        if (made % 4 == 0) write_file(path + "/file", "");
        directories.push_back(path);
    }
    mkdir((root + "/Wide").c_str(), 0755);
    make_wide_tree(root + "/Wide", 2000);
    for (int i = 0; i < 600; ++i) make_dirs(root + "/Broad/b" + std::to_string(i), {"x/y", "z"});
    make_chain(root, "Deep", 300);
    for (int i = 0; i < 12; ++i) make_chain(root + "/Deep", std::to_string(i) + "c", 100);
    make_dirs(root, {"Mixed/Secret/inside", "Mixed/Open/a/b", "Mixed/.dot/x", "Mixed/bad\\name/x", "Mixed/Unknown/One/x",
                     "Mixed/Unknown/Two", "Mixed/Unknown/.hidden"});
    write_file(root + "/Mixed/.hidden", "Secret\n");
}

// The list and messages of "-m" with KAZ_THREADS set to threads ("" for unset).
std::pair<std::string, std::string> compile_with_threads(DriveFixture& f, const std::string& threads, const RunOptions& options)
{
    f.env.erase("KAZ_THREADS");
    if (!threads.empty()) f.env["KAZ_THREADS"] = threads;
    ProcessResult r = run_kaz(f, {"-m"}, options);
    return {read_file(f.c + "/dir.lst"), r.out};
}

// Every count of threads gives the one-thread walk's list byte for byte,
// and the same messages. The fixtures live in /tmp, ext4 where this was
// written (tmpfs on many machines): both show leaves in their link counts,
// so the leaves here are listed from their parent's stat without being
// opened, by one thread and by many. On a file system whose counts are not
// trusted every directory is read, and the same must hold.
void expect_the_same_list_whatever_the_threads(DriveFixture& f, const RunOptions& options = {})
{
    const auto [one_thread, one_thread_out] = compile_with_threads(f, "1", options);
    EXPECT_GT(std::count(one_thread.begin(), one_thread.end(), '\n'), 5000);
    for (const char* threads : {"", "2", "5", "64", "0", "many"}) {
        const auto [list, out] = compile_with_threads(f, threads, options);
        EXPECT_TRUE(list == one_thread) << "KAZ_THREADS=" << threads;
        EXPECT_EQ(out, one_thread_out) << "KAZ_THREADS=" << threads;
    }
}

TEST(DirList, the_list_is_the_same_whatever_the_number_of_threads)
{
    DriveFixture f;
    make_varied_tree(f.c);
    expect_the_same_list_whatever_the_threads(f);
    // The first left out is whichever of the two the file system gives first.
    const std::string out = compile_with_threads(f, "1", {}).second;
    const std::string heading = "KAZ: compiling directory list\nKAZ: 3 directories left out: ";
    EXPECT_TRUE(out == heading + "the 2 in '" + f.c + "/Mixed/Unknown' (its .hidden cannot be read) and 1 more\n" ||
                out == heading + "'" + f.c + "/Mixed/bad\\name' (its name holds a backslash) and 2 more\n")
        << out;
}

TEST(DirList, unreadable_directories_are_listed_alike_whatever_the_number_of_threads)
{
    SKIP_UNLESS_ROOT();
    DriveFixture f;
    make_varied_tree(f.c);
    make_dirs(f.c, {"Locked/Leaf", "Locked/Inner/inside", "Locked/Open/inside"});
    for (const char* locked : {"/Locked/Leaf", "/Locked/Inner", "/Random/d7", "/Wide/Dir11"}) chmod((f.c + locked).c_str(), 0);
    chmod(f.c.c_str(), 0777);
    RunOptions nobody;
    nobody.as_nobody = true;
    expect_the_same_list_whatever_the_threads(f, nobody);
    const std::string list = read_file(f.c + "/dir.lst");
    for (const char* line : {"\\Locked\\Leaf\r\n", "\\Locked\\Inner\r\n", "\\Locked\\Open\\inside\r\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line;
    EXPECT_EQ(list.find("\\Locked\\Inner\\inside"), std::string::npos);
}

TEST(DirList, compiled_list_is_every_visible_directory_depth_first_in_cr_lf_lines)
{
    DriveFixture f;
    make_dirs(f.c, {"A/B/C", "Work", ".config/x", "Secret/inside", "Shown"});
    write_file(f.c + "/.hidden", "Secret\n");
    write_file(f.c + "/file", "");
    write_file(f.c + "/A/file.txt", "");
    ASSERT_EQ(symlink("A", (f.c + "/Link").c_str()), 0);
    InProcessResult r = run_in_process(f, {"-m"});
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(r.status, 0);
    std::string list = read_file(f.c + "/dir.lst");
    // Same content and order as find, which also follows the file system's own order.
    std::string found = find_as_list(f.c);
    for (std::size_t at; (at = found.find("\\Secret")) != std::string::npos;) found.erase(at, found.find('\n', at) + 1 - at);
    EXPECT_EQ(list, found);
    for (const char* line : {"\\A\r\n", "\\A\\B\r\n", "\\A\\B\\C\r\n", "\\Work\r\n", "\\Shown\r\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line;
    for (const char* absent : {"config", "Secret", "Link", "file"}) EXPECT_EQ(list.find(absent), std::string::npos);
    EXPECT_LT(list.find("\\A\r\n"), list.find("\\A\\B\r\n"));
    EXPECT_EQ(read_file(f.c + "/.hidden"), "Secret\ndir.lst\n");
}

TEST(DirList, a_generated_tree_lists_exactly_what_find_lists)
{
    DriveFixture f;
    make_wide_tree(f.c, 500);
    run_in_process(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
}

TEST(DirList, empty_drive_gives_an_empty_list)
{
    DriveFixture f;
    run_in_process(f, {"-m"});
    EXPECT_TRUE(exists(f.c + "/dir.lst"));
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "");
}

// The message names the first left out, escaped, and why, and counts the rest.
TEST(DirList, names_the_list_cannot_carry_are_left_out_with_their_subtrees_and_counted)
{
    const struct {
        const char* name;
        const char* shown;
        const char* why;
    } cases[] = {
        {"line\nbreak", "line\\x0abreak", "its name holds a line feed"},
        {"carriage\rreturn", "carriage\\x0dreturn", "its name holds a carriage return"},
        {"ctrl\x1Az", "ctrl\\x1az", "its name holds Ctrl-Z"},
        {"back\\slash", "back\\slash", "its name holds a backslash"},
    };
    DriveFixture all;
    make_dirs(all.c, {"Good"});
    for (const auto& c : cases) {
        DriveFixture f;
        make_dirs(f.c, {"Good", std::string(c.name) + "/sub"});
        make_dirs(all.c, {std::string(c.name) + "/sub"});
        InProcessResult r = run_in_process(f, {"-m"});
        EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Good\r\n");
        EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 1 directory left out: '" + f.c + "/" + c.shown + "' (" +
                             c.why + ")\n");
    }
    InProcessResult r = run_in_process(all, {"-m"});
    EXPECT_EQ(read_file(all.c + "/dir.lst"), "\\Good\r\n");
    EXPECT_TRUE(r.out.starts_with("KAZ: compiling directory list\nKAZ: 4 directories left out: '" + all.c + "/"));
    EXPECT_TRUE(r.out.ends_with(") and 3 more\n")) << r.out;
}

TEST(DirList, names_ending_in_a_period_or_a_blank_are_listed_here)
{
    DriveFixture f;
    make_dirs(f.c, {"dot./sub", "blank /sub", "dot", "blank"});
    InProcessResult r = run_in_process(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
}

TEST(DirList, directories_whose_path_does_not_fit_are_left_out_never_cut)
{
    DriveFixture f;
    make_chain(f.c, std::string(200, 'n'), 22);
    InProcessResult r = run_in_process(f, {"-m"});
    std::string list = read_file(f.c + "/dir.lst");
    // 20 levels of 201 characters fit; the 21st would pass 4091 and is left out with the 22nd.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 20);
    std::string path = f.c;
    for (int level = 0; level < 21; ++level) path += "/" + std::string(200, 'n');
    EXPECT_EQ(r.out,
              "KAZ: compiling directory list\nKAZ: 1 directory left out: '" + path + "' (its path is too long)\n");
}

TEST(DirList, a_directory_whose_host_path_the_host_cannot_take_is_left_out)
{
    DriveFixture f;
    // Levels of 201 bytes, then two names: with the root in front, the one
    // makes a host path of 4,095 bytes, which the host takes, the other of
    // 4,096. The line of the second would fit, but it could never be entered.
    const int root = static_cast<int>(f.c.size());
    int levels = (4094 - root) / 201;
    int shorter = 4094 - root - 201 * levels;
    if (shorter == 0) --levels, shorter = 201;
    const std::string reachable(static_cast<std::size_t>(shorter), 'a');
    const std::string too_long(static_cast<std::size_t>(shorter + 1), 'b');
    make_chain(f.c, std::string(200, 'n'), levels, {reachable, too_long, too_long + "/x"});
    InProcessResult r = run_in_process(f, {"-m"});
    std::string list = read_file(f.c + "/dir.lst");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), levels + 1);
    const std::string reachable_line = list.substr(list.rfind('\\', list.size() - 3) + 1);
    EXPECT_EQ(reachable_line, reachable + "\r\n");
    // The one left out is beside the one listed last.
    std::string chain = list.substr(list.rfind('\n', list.size() - 3) + 1);
    chain = chain.substr(0, chain.rfind('\\'));
    std::replace(chain.begin(), chain.end(), '\\', '/');
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 1 directory left out: '" + f.c + chain + "/" + too_long +
                         "' (its path is too long)\n");
    // The directory listed can be entered.
    r = run_in_process(f, {"aaa"});
    EXPECT_EQ(f.appended().size(), std::string("@CD \r\n").size() + 4095 - static_cast<std::size_t>(root)) << r.out;
}

TEST(DirList, a_deep_tree_needs_neither_stack_nor_a_descriptor_per_level)
{
    DriveFixture f;
    // 3000 levels of "d": 2045 fit a line (each level costs two characters)
    // where the host path of the root leaves room for them, the rest are left
    // out and counted, with a small stack and few descriptors.
    make_chain(f.c, "d", 3000);
    RunOptions tight;
    tight.stack_limit = 512 * 1024;
    tight.open_files_limit = 32;
    ProcessResult r = run_kaz(f, {"-m"}, tight);
    EXPECT_EQ(r.signal, 0);
    std::string list = read_file(f.c + "/dir.lst");
    const auto fit = static_cast<std::ptrdiff_t>(std::min<std::size_t>(2045, (4095 - f.c.size()) / 2));
    std::string first = f.c;
    for (std::ptrdiff_t level = 0; level <= fit; ++level) first += "/d";
    EXPECT_EQ(r.out,
              "KAZ: compiling directory list\nKAZ: 1 directory left out: '" + first + "' (its path is too long)\n");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), fit);
    EXPECT_TRUE(stray_temporaries(f.c).empty());
}

// Every directory opens from an open one above it, by a few names whatever
// its depth: opened by its path from the root, each would cost a step a
// level, and a deep tree the square of its depth. Counted by strace, with
// one thread and with threads reading ahead, at a common open-file limit.
TEST(DirList, a_deep_directory_opens_by_a_few_names_not_by_its_path)
{
    if (shell_output("command -v strace").empty()) GTEST_SKIP() << "strace is not installed";
    DriveFixture f;
    make_chain(f.c, "d", 300);
    make_chain(f.c + "/d/d/d", "e", 200);
    const std::string trace = f.base.path + "/trace";
    for (const char* threads : {"1", "4"}) {
        // LeakSanitizer cannot work under a tracer; the sanitizer build turns it off here.
        const std::string status = shell_output(
            "ulimit -n 1024 && cd '" + f.c + "' && HOME='" + f.home + "' KAZ_DRIVES='C=" + f.c + "' KAZ_THREADS=" +
            threads + " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -s 8192 -e trace=openat,open -o '" +
            trace + "' '" + KAZ_BINARY + "' '" + f.cmd + "' -m > /dev/null; echo $?");
        ASSERT_EQ(status, "0\n") << threads;
        const std::string lines = read_file(trace);
        std::size_t directories = 0, most_names = 0;
        for (std::size_t at = 0, end; at < lines.size(); at = end + 1) {
            end = lines.find('\n', at);
            const std::string line = lines.substr(at, end - at);
            const std::size_t quote = line.find('"');
            if (line.find("O_DIRECTORY") == std::string::npos || quote == std::string::npos || line[quote + 1] == '/')
                continue;  // the drive's root is opened once, by its host path
            const std::string path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
            ++directories;
            most_names = std::max(most_names, static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1);
        }
        EXPECT_GE(directories, 498u) << threads;  // every directory but the two leaves, at the least
        EXPECT_LE(most_names, 3u) << threads;
    }
    const std::string list = read_file(f.c + "/dir.lst");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 500);
}

mode_t mode_of(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(DirList, recompiling_replaces_a_hidden_list_and_leaves_it_hidden)
{
    DriveFixture f;
    const mode_t mask = umask(022);
    make_dirs(f.c, {"Old"});
    run_in_process(f, {"-m"});
    make_dirs(f.c, {"New"});
    rmdir((f.c + "/Old").c_str());
    run_in_process(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\New\r\n");
    EXPECT_EQ(read_file(f.c + "/.hidden"), "dir.lst\n");
    EXPECT_TRUE(stray_temporaries(f.c).empty());
    // Both as a new file is made, for the drive's other users to read.
    EXPECT_EQ(mode_of(f.c + "/dir.lst"), 0644u);
    EXPECT_EQ(mode_of(f.c + "/.hidden"), 0644u);
    // The user's own .hidden keeps its mode when the list is added to it.
    write_file(f.c + "/.hidden", "Keep\n");
    chmod((f.c + "/.hidden").c_str(), 0600);
    run_in_process(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/.hidden"), "Keep\ndir.lst\n");
    EXPECT_EQ(mode_of(f.c + "/.hidden"), 0600u);
    umask(mask);
    // The user's .hidden, which already hides the list, is not rewritten.
    write_file(f.c + "/.hidden", "Keep\ndir.lst\nAlso\n");
    struct stat before {}, after {};
    lstat((f.c + "/.hidden").c_str(), &before);
    run_in_process(f, {"-m"});
    lstat((f.c + "/.hidden").c_str(), &after);
    EXPECT_EQ(read_file(f.c + "/.hidden"), "Keep\ndir.lst\nAlso\n");
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// The ways a .hidden can be there and yet not be a file that can be read.
struct UnreadableHidden {
    const char* name;
    void (*make)(const std::string& hidden);
    bool walk_reads_it;  // a link is followed when reading, never when replacing
};
const UnreadableHidden unreadable_hidden_files[] = {
    {"link", [](const std::string& hidden) {
         write_file(hidden + "-shared", "Secret\n");
         if (symlink((hidden + "-shared").c_str(), hidden.c_str()) != 0) ADD_FAILURE();
     }, true},
    {"FIFO", [](const std::string& hidden) { mkfifo(hidden.c_str(), 0644); }, false},
    {"larger than 1 MiB", [](const std::string& hidden) {
         write_file(hidden, "Secret\n");
         if (truncate(hidden.c_str(), (1 << 20) + 1) != 0) ADD_FAILURE();
     }, false},
    {"a directory", [](const std::string& hidden) { mkdir(hidden.c_str(), 0755); }, false},
};

TEST(DirList, a_hidden_file_that_cannot_be_read_is_left_as_it_is_and_the_tool_says_so_once)
{
    for (const UnreadableHidden& c : unreadable_hidden_files) {
        DriveFixture f;
        c.make(f.c + "/.hidden");
        struct stat before;
        lstat((f.c + "/.hidden").c_str(), &before);
        ProcessResult r = run_kaz(f, {"-m", "-m"});
        const std::string message = "KAZ: couldn't hide directory list '" + f.c + "/dir.lst': '" + f.c +
                                    "/.hidden' is not a file that can be read\n";
        EXPECT_EQ(r.out, "KAZ: compiling directory list\n" + message + "KAZ: compiling directory list\n") << c.name;
        struct stat after;
        lstat((f.c + "/.hidden").c_str(), &after);
        EXPECT_EQ(before.st_ino, after.st_ino) << c.name;
        EXPECT_EQ(before.st_mode, after.st_mode) << c.name;
        EXPECT_EQ(before.st_size, after.st_size) << c.name;
        EXPECT_TRUE(stray_temporaries(f.c).empty()) << c.name;
    }
}

// A file system that refuses every mode (FAT through FUSE answers fchmod
// with ENOSYS; strace stands in for it) still gets its .hidden; one that
// cannot be written at all is said once.
TEST(DirList, a_mode_that_cannot_be_set_stops_no_write_and_a_hidden_file_that_cannot_be_written_is_said_once)
{
    const std::string strace = shell_output("command -v strace | tr -d '\\n'");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    DriveFixture f;
    make_dirs(f.c, {"Work"});
    write_file(f.c + "/.hidden", "Keep\n");
    auto env = f.env;
    env["ASAN_OPTIONS"] = "detect_leaks=0";  // LeakSanitizer cannot run under ptrace
    RunOptions in_c;
    in_c.cwd = f.c;
    ProcessResult r = run_process(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fchmod", "-e",
                                           "inject=fchmod:error=ENOSYS", KAZ_BINARY, f.cmd, "-m"}, env, in_c);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n") << r.err;
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Work\r\n");
    EXPECT_EQ(read_file(f.c + "/.hidden"), "Keep\ndir.lst\n");
    EXPECT_TRUE(stray_temporaries(f.c).empty());

    // Another user's .hidden in a folder whose sticky bit keeps it from
    // being replaced by anyone but its owner.
    if (!running_as_root()) return;
    std::remove((f.c + "/dir.lst").c_str());
    std::remove((f.c + "/.hidden").c_str());
    write_file(f.c + "/.hidden", "Keep\n");
    chmod((f.c + "/.hidden").c_str(), 0644);
    chmod(f.c.c_str(), 01777);
    RunOptions nobody;
    nobody.as_nobody = true;
    r = run_kaz(f, {"-m", "-m"}, nobody);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: couldn't hide directory list '" + f.c + "/dir.lst': '" + f.c +
                         "/.hidden' could not be written\nKAZ: compiling directory list\n");
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Work\r\n");
    EXPECT_EQ(read_file(f.c + "/.hidden"), "Keep\n");
    EXPECT_TRUE(stray_temporaries(f.c).empty());
}

TEST(DirList, a_hidden_file_that_cannot_be_read_never_lets_a_hidden_name_into_the_list)
{
    for (const UnreadableHidden& c : unreadable_hidden_files) {
        DriveFixture f;
        make_dirs(f.c, {"Work/Secret/inside", "Work/Open"});
        c.make(f.c + "/Work/.hidden");
        ProcessResult r = run_kaz(f, {"-m"});
        if (c.walk_reads_it) {
            EXPECT_EQ(r.out, "KAZ: compiling directory list\n") << c.name;
            EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Work\r\n\\Work\\Open\r\n") << c.name;
        } else {
            // Which of its subdirectories are hidden is unknown: all are left out, and counted.
            EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 2 directories left out: the 2 in '" + f.c +
                                 "/Work' (its .hidden cannot be read)\n")
                << c.name;
            EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Work\r\n") << c.name;
        }
    }
}

TEST(DirList, at_the_descriptor_limit_a_hidden_file_still_hides)
{
    DriveFixture f;
    make_dirs(f.c, {"Work/Secret", "Work/Open"});
    write_file(f.c + "/Work/.hidden", "Secret\n");
    make_chain(f.c + "/Work/Open", "deep", 100);
    RunOptions few;
    few.open_files_limit = 12;
    ProcessResult r = run_kaz(f, {"-m"}, few);
    const std::string list = read_file(f.c + "/dir.lst");
    EXPECT_EQ(list.find("Secret"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 102) << r.out;
}

TEST(DirList, named_drive_is_compiled_and_the_current_drive_stays)
{
    DriveFixture f;
    make_dirs(f.c, {"OnC"});
    make_dirs(f.d, {"GAMES"});
    // After "-mc" the search without a prefix still reads D's list.
    InProcessResult r = run_in_process(f, {"-mc", "-y", "games"}, f.d);
    EXPECT_EQ(r.out, "KAZ: compiling directory list for C:\nKAZ: compiling directory list\n");
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\OnC\r\n");
    EXPECT_EQ(f.appended(), "@CD \\GAMES\r\n");
    for (const char* form : {"-md", "-md:", "-mD"}) {
        InProcessResult named = run_in_process(f, {form});
        EXPECT_EQ(named.out, "KAZ: compiling directory list for D:\n") << form;
    }
}

TEST(DirList, invalid_drive_specifications_are_refused_before_anything_is_written)
{
    DriveFixture f;
    for (auto [form, message] : {std::pair{"-m1", "(1:)"}, {"-m#", "(#:)"}, {"-mq", "(Q:)"}}) {
        InProcessResult r = run_in_process(f, {form, ".."});
        EXPECT_EQ(r.out, std::string("KAZ: invalid drive specification ") + message + "\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(f.appended(), "");
    }
    // A drive whose root has gone is unusable too.
    f.env["KAZ_DRIVES"] = "C=" + f.c + ":E=" + f.base.path + "/gone";
    EXPECT_EQ(run_in_process(f, {"-me"}).out, "KAZ: invalid drive specification (E:)\n");
    // So is the current drive's, for -m and for a search that would compile
    // its missing list (not "couldn't write directory list '.../plain/dir.lst'").
    write_file(f.base.path + "/plain", "");
    f.env["KAZ_DRIVES"] = "C=" + f.base.path + "/plain";
    for (const char* args : {"-m", "games"})
        EXPECT_EQ(run_in_process(f, {args}).out, "KAZ: invalid drive specification (C:)\n") << args;
}

TEST(DirList, an_interrupted_compile_leaves_the_old_list_and_no_temporary_file)
{
    DriveFixture f;
    make_wide_tree(f.c, 40000);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU}) {
        const int status = signal_once_started(
            [&] {
                write_file(f.c + "/dir.lst", "\\OLD\r\n");
                return spawn_kaz({f.cmd, "-m"}, f.env, f.c);
            },
            [&] { return !stray_temporaries(f.c).empty(); }, signal_number);
        EXPECT_EQ(status, -signal_number);
        EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\OLD\r\n");
        EXPECT_TRUE(stray_temporaries(f.c).empty()) << strsignal(signal_number);
    }
}

// A signal the caller chose to ignore (nohup, a background job) stays
// ignored: the compile it reaches goes on to its end.
TEST(DirList, a_signal_the_caller_ignores_stays_ignored)
{
    DriveFixture f;
    make_wide_tree(f.c, 20000);
    for (int round = 0; round < 20; ++round) {
        std::remove((f.c + "/dir.lst").c_str());
        struct sigaction ignore {}, before {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, &before);
        const int pid = spawn_kaz({f.cmd, "-m"}, f.env, f.c);
        sigaction(SIGHUP, &before, nullptr);
        siginfo_t ended{};
        while (stray_temporaries(f.c).empty() &&
               !(waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0))
            usleep(200);
        const bool running = ended.si_pid == 0;
        kill(pid, SIGHUP);
        EXPECT_EQ(wait_for_exit(pid), 0);
        if (!running) continue;  // the compile was over before the signal could reach it
        EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
        EXPECT_TRUE(stray_temporaries(f.c).empty());
        return;
    }
    FAIL() << "every compile ended before the signal could reach it";
}

// What a run killed while it writes the file at path leaves beside it: its
// unfinished file, as the program writes it, in a child killed outright.
std::string left_by_a_killed_run(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::vector<std::string> before = list_names(folder);
    const pid_t child = fork();
    if (child == 0) {
        std::optional<TempFile> temp = TempFile::create_beside(path);
        if (temp && temp->write("\\half\r\n")) raise(SIGKILL);
        _exit(1);
    }
    if (wait_for_exit(child) != -SIGKILL) ADD_FAILURE() << "no unfinished file beside " << path;
    for (const std::string& name : list_names(folder))
        if (std::find(before.begin(), before.end(), name) == before.end()) return name;
    ADD_FAILURE() << "nothing left beside " << path;
    return "";
}

// SIGKILL leaves the unfinished list behind; a later compile removes it once
// it is clearly abandoned, and nothing that may still be in use or that it
// cannot prove it made, whatever its name.
TEST(DirList, a_compile_removes_the_unfinished_files_of_killed_runs_once_they_are_clearly_abandoned)
{
    DriveFixture f;
    make_wide_tree(f.c, 20000);
    ASSERT_EQ(signal_once_started([&] { return spawn_kaz({f.cmd, "-m"}, f.env, f.c); },
                                  [&] { return !stray_temporaries(f.c).empty(); }, SIGKILL),
              -SIGKILL);
    const std::vector<std::string> killed = stray_temporaries(f.c);
    ASSERT_EQ(killed.size(), 1u);
    const std::string list = f.c + "/dir.lst";
    const auto user_file = [&](const std::string& name) {
        return [&f, name] {
            write_file(f.c + "/" + name, "\\GAMES\r\n");
            return name;
        };
    };
    const auto leftover = [&](const std::string& beside) {
        return [&, beside] { return left_by_a_killed_run(f.c + "/" + beside); };
    };
    constexpr long minute = 60, hour = 3600;
    struct Case {
        const char* what;
        std::function<std::string()> make;  // makes the file, returns its name
        long age;
        bool removed;
    } cases[] = {
        {"the list of a compile killed", [&] { return killed[0]; }, hour, true},
        {"a killed run's index", leftover("dir.idx"), hour, true},
        {"a killed run's .hidden", leftover(".hidden"), hour, true},
        {"a minute old: the run may only be slow", leftover("dir.lst"), minute, false},
        // The user's own files, whatever they look like.
        {"backup", user_file(".dir.lst.backup"), hour, false},
        {"old123", user_file(".dir.lst.old123"), hour, false},
        {"BACKUP", user_file(".dir.lst.BACKUP"), hour, false},
        {"index backup", user_file(".dir.idx.backup"), hour, false},
        {"seven characters", user_file(".dir.lst.backup1"), hour, false},
        {"abc123.x", user_file(".dir.lst.abc123.x"), hour, false},
        {".hidden's look-alike", user_file(".hidden.Abc123"), hour, false},
        {"a leftover's name over the user's bytes",
         [&] {
             const std::string name = left_by_a_killed_run(list);
             write_file(f.c + "/" + name, "\\GAMES\r\n");
             return name;
         },
         hour, false},
        {"a leftover's bytes under another leftover's name",
         [&] {
             const std::string from = left_by_a_killed_run(list), to = left_by_a_killed_run(list);
             write_file(f.c + "/" + to, read_file(f.c + "/" + from));
             std::remove((f.c + "/" + from).c_str());
             return to;
         },
         hour, false},
        {"held by a run (locked below)", leftover("dir.lst"), hour, false},
        {"a link to a leftover",
         [&] {
             const std::string name = left_by_a_killed_run(list), link = left_by_a_killed_run(list);
             std::remove((f.c + "/" + link).c_str());
             if (symlink(name.c_str(), (f.c + "/" + link).c_str()) != 0) ADD_FAILURE();
             std::remove((f.c + "/" + name).c_str());
             return link;
         },
         hour, false},
        {"another user's",
         [&] {
             const std::string name = left_by_a_killed_run(list);
             if (running_as_root() && chown((f.c + "/" + name).c_str(), 65534, 65534) != 0) ADD_FAILURE();
             return name;
         },
         hour, !running_as_root()},
    };
    // All made first: each killed run's own start removes what is old already.
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.make());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const struct timespec then[2] = {{time(nullptr) - cases[i].age, 0}, {time(nullptr) - cases[i].age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (f.c + "/" + names[i]).c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << cases[i].what;
    }
    const auto held_case = std::find_if(std::begin(cases), std::end(cases),
                                        [](const Case& c) { return std::string_view(c.what).starts_with("held"); });
    const int held = open((f.c + "/" + names[static_cast<std::size_t>(held_case - std::begin(cases))]).c_str(), O_RDWR);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    close(held);
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat info;
        EXPECT_EQ(lstat((f.c + "/" + names[i]).c_str(), &info) != 0, cases[i].removed)
            << cases[i].what << ": " << names[i];
    }
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
}

// A compile made slow by strace, which holds back each read of a directory
// by 20 ms: on one thread the walk takes seconds whatever the machine.
struct SlowCompile {
    std::string strace = shell_output("command -v strace | tr -d '\\n'");
    std::vector<std::string> args;
    SlowCompile(DriveFixture& f)
    {
        // One top-level folder, whose name the line shows escaped, with 60
        // directories below it that the walk reads.
        for (int i = 0; i < 60; ++i) make_dirs(f.c, {"Slow\x1b[31m/d" + std::to_string(i) + "/leaf"});
        f.env["KAZ_THREADS"] = "1";
        f.env["ASAN_OPTIONS"] = "detect_leaks=0";  // LeakSanitizer cannot run under ptrace
        args = {
            "-f",       "-qq", "-o", "/dev/null", "-e", "trace=getdents64", "-e", "inject=getdents64:delay_enter=20000",
            KAZ_BINARY, f.cmd, "-m"};
    }
};

// At a terminal a long compile shows how far it has come on one line,
// written over in place and cleared at the end, never wider than the
// terminal and never with a raw control character of a name.
TEST(DirList, a_long_compile_at_a_terminal_shows_its_progress_on_one_line_and_clears_it)
{
    DriveFixture f;
    SlowCompile slow(f);
    if (slow.strace.empty()) GTEST_SKIP() << "strace is not installed";
    PtyProcess terminal(slow.args, f.env, f.c, slow.strace);
    const std::string progress = "\rKAZ: ";
    ASSERT_TRUE(terminal.wait_for(progress, 60000)) << terminal.seen;
    ASSERT_EQ(terminal.finish(60000), 0) << terminal.seen;
    const std::string& seen = terminal.seen;
    ASSERT_TRUE(seen.starts_with("KAZ: compiling directory list\r\n" + progress)) << seen;
    const std::size_t last = seen.rfind(progress);
    const std::size_t cleared = seen.find('\r', last + 1);
    ASSERT_NE(cleared, std::string::npos) << seen;
    // Blanks over the line, back to its start, and nothing after.
    EXPECT_EQ(seen.substr(cleared), "\r" + std::string(seen.size() - cleared - 2, ' ') + "\r") << seen;
    const std::string lines = seen.substr(seen.find('\n') + 1, cleared - seen.find('\n') - 1);
    EXPECT_EQ(lines.find('\x1b'), std::string::npos) << lines;
    EXPECT_NE(lines.find(" so far, reading '" + f.c.substr(0, 10)), std::string::npos) << lines;
    std::size_t widest = 0;
    for (std::size_t at = 0; at < lines.size(); at = lines.find('\r', at + 1)) {
        const std::size_t end = std::min(lines.find('\r', at + 1), lines.size());
        widest = std::max(widest, end - at - 1);
    }
    EXPECT_LT(widest, 80u) << lines;  // the terminal's 80 columns: a line as wide would wrap
    EXPECT_EQ(seen.size() - cleared - 2, widest) << seen;
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
}

// Where the output is not a terminal, the same compile prints its heading
// alone: lists, messages and scripts read what they always read.
TEST(DirList, a_long_compile_prints_no_progress_where_the_output_is_not_a_terminal)
{
    DriveFixture f;
    SlowCompile slow(f);
    if (slow.strace.empty()) GTEST_SKIP() << "strace is not installed";
    const ProcessResult r = run_process(slow.strace, slow.args, f.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\n");
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
}

TEST(DirList, two_compiles_at_once_leave_one_complete_list)
{
    DriveFixture f;
    make_wide_tree(f.c, 20000);
    int first = spawn_kaz({f.cmd, "-m"}, f.env, f.c);
    int second = spawn_kaz({f.cmd, "-m"}, f.env, f.c);
    EXPECT_EQ(wait_for_exit(first), 0);
    EXPECT_EQ(wait_for_exit(second), 0);
    EXPECT_EQ(read_file(f.c + "/dir.lst"), find_as_list(f.c));
    EXPECT_TRUE(stray_temporaries(f.c).empty());
}

TEST(DirList, a_list_that_does_not_fit_on_the_disk_never_replaces_the_old_one)
{
    DriveFixture f;
    make_wide_tree(f.c, 3000);
    write_file(f.c + "/dir.lst", "\\OLD\r\n");
    write_file(f.c + "/.hidden", "dir.lst\n");  // the old list hidden, and nothing else there
    // The first block of the list is written, a later one fails: the hole
    // must be remembered until the end.
    RunOptions full;
    full.file_size_limit = 70 * 1024;
    ProcessResult r = run_kaz(f, {"-m", "zzz"}, full);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: couldn't write directory list '" + f.c +
                         "/dir.lst'\nKAZ: match not found\n");
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\OLD\r\n");
    EXPECT_EQ(read_file(f.c + "/.hidden"), "dir.lst\n");  // still hidden
    EXPECT_TRUE(stray_temporaries(f.c).empty());
}

TEST(DirList, unwritable_root_is_reported_and_the_old_list_is_untouched)
{
    SKIP_UNLESS_ROOT();
    DriveFixture f;
    make_dirs(f.c, {"GAMES"});
    write_file(f.c + "/dir.lst", "\\GAMES\r\n");
    RunOptions nobody;
    nobody.as_nobody = true;
    ProcessResult r = run_kaz(f, {"-m", "zzz"}, nobody);
    // The failed compile still counts: the search after it ends without asking.
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: couldn't write directory list '" + f.c +
                         "/dir.lst'\nKAZ: match not found\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\GAMES\r\n");
}

TEST(DirList, a_list_that_cannot_be_written_is_compiled_once_a_run)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES", "dir.lst"});  // a folder where the list would go: no file replaces it
    const std::string list = "'" + f.c + "/dir.lst'\n";
    const std::string failed = "KAZ: couldn't write directory list " + list;
    const std::string unread = "KAZ: couldn't read directory list " + list;
    // A later compile of the drive in the run, asked for or one a search
    // needs, does not walk the drive again.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-m", "zzz"}, "KAZ: compiling directory list\n" + failed + unread},
        {{"-m", "-m"}, "KAZ: compiling directory list\n" + failed},
        {{"-mc", "c.games"}, "KAZ: compiling directory list for C:\n" + failed + unread},
    };
    for (const Case& c : cases) {
        InProcessResult r = run_in_process(f, c.args);
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_TRUE(r.failed);
    }
}

TEST(DirList, unreadable_directories_are_listed_but_not_walked)
{
    SKIP_UNLESS_ROOT();
    DriveFixture f;
    make_dirs(f.c, {"Locked/inside", "Open/inside"});
    chmod((f.c + "/Locked").c_str(), 0);
    chmod(f.c.c_str(), 0777);
    RunOptions nobody;
    nobody.as_nobody = true;
    run_kaz(f, {"-m"}, nobody);
    std::string list = read_file(f.c + "/dir.lst");
    EXPECT_NE(list.find("\\Locked\r\n"), std::string::npos);
    EXPECT_EQ(list.find("\\Locked\\inside"), std::string::npos);
    EXPECT_NE(list.find("\\Open\\inside\r\n"), std::string::npos);
}

}  // namespace
