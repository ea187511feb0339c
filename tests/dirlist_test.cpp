// The directory list as "-m" leaves it on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <random>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "helpers.h"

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
    EXPECT_EQ(compile_with_threads(f, "1", {}).second, "KAZ: compiling directory list\nKAZ: 3 directories left out\n");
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

TEST(DirList, names_the_list_cannot_carry_are_left_out_with_their_subtrees_and_counted)
{
    DriveFixture f;
    make_dirs(f.c, {"Good", "line\nbreak/sub", "carriage\rreturn", "ctrl\x1Az", "back\\slash/sub"});
    InProcessResult r = run_in_process(f, {"-m"});
    EXPECT_EQ(read_file(f.c + "/dir.lst"), "\\Good\r\n");
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 4 directories left out\n");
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
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 1 directory left out\n");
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
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 1 directory left out\n");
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
    EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 1 directory left out\n");
    std::string list = read_file(f.c + "/dir.lst");
    const auto fit = static_cast<std::ptrdiff_t>(std::min<std::size_t>(2045, (4095 - f.c.size()) / 2));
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
            EXPECT_EQ(r.out, "KAZ: compiling directory list\nKAZ: 2 directories left out\n") << c.name;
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
    // A control character is shown escaped, as in every message.
    for (auto [form, message] : {std::pair{"-m1", "(1:)"}, {"-m#", "(#:)"}, {"-mq", "(Q:)"}, {"-m\x01", "(\\x01:)"},
                                 {"-m\x1b", "(\\x1b:)"}, {"-m\x9b", "(\\x9b:)"}}) {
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

// SIGKILL leaves the unfinished list behind; a later compile removes it once
// it is clearly abandoned, and nothing that may still be in use or that is
// not of its making.
TEST(DirList, a_compile_removes_the_unfinished_lists_of_killed_runs_once_they_are_clearly_abandoned)
{
    DriveFixture f;
    make_wide_tree(f.c, 20000);
    ASSERT_EQ(signal_once_started([&] { return spawn_kaz({f.cmd, "-m"}, f.env, f.c); },
                                  [&] { return !stray_temporaries(f.c).empty(); }, SIGKILL),
              -SIGKILL);
    const std::vector<std::string> killed = stray_temporaries(f.c);
    ASSERT_EQ(killed.size(), 1u);
    const auto make_file = [](const std::string& path) { write_file(path, "\\half\r\n"); };
    struct Case {
        std::string name;
        bool old;      // untouched for an hour
        bool removed;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {killed[0], true, true, nullptr},
        {".dir.lst.Fresh1", false, false, make_file},  // may be a run's that has just begun
        {".dir.lst.Held01", true, false, make_file},   // a run holds it (locked below)
        {".dir.lst.abc", true, false, make_file},      // not a name of its kind
        {".dir.lst.abc123.x", true, false, make_file},
        {".hidden.Abc123", true, false, make_file},
        {".dir.lst.Link01", true, false, [&](const std::string& path) {
             if (symlink((f.c + "/dir.lst").c_str(), path.c_str()) != 0) ADD_FAILURE();
         }},
        {".dir.lst.Dir001", true, false, [](const std::string& path) { mkdir(path.c_str(), 0755); }},
        {".dir.lst.Other1", true, !running_as_root(), [](const std::string& path) {
             write_file(path, "");
             if (running_as_root() && chown(path.c_str(), 65534, 65534) != 0) ADD_FAILURE();
         }},
    };
    for (const Case& c : cases) {
        const std::string path = f.c + "/" + c.name;
        if (c.make) c.make(path);
        const struct timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        if (c.old) {
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), hour_ago, AT_SYMLINK_NOFOLLOW), 0) << c.name;
        }
    }
    const int held = open((f.c + "/.dir.lst.Held01").c_str(), O_RDWR);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    close(held);
    for (const Case& c : cases) EXPECT_EQ(exists(f.c + "/" + c.name), !c.removed) << c.name;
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
