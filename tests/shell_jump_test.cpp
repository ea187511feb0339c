// kaz-shell jump and pick as the shell function calls them: the status, the
// one line left in the command file, and the files it refuses.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers.h"

namespace {

// kaz-shell jump on real drives, called as the function calls it: the
// command file is opened for reading before the call, and what is left in it
// is read after.
struct Jump : testing::Test {
    DriveFixture f;
    std::string file;

    Jump()
    {
        make_dirs(f.c, {"Games", "Work"});
        make_dirs(f.base.path, {"tmp"});
        file = f.base.path + "/tmp/kaz.1";
    }

    ProcessResult jump(const std::vector<std::string>& args, std::string* left = nullptr, const std::string& cwd = "")
    {
        int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);  // a FIFO among the refused files
        std::vector<std::string> all = {"jump", file};
        all.insert(all.end(), args.begin(), args.end());
        RunOptions in;
        in.cwd = cwd.empty() ? f.c + "/Games" : cwd;
        ProcessResult r = run_process(KAZ_SHELL_BINARY, all, f.env, in);
        if (left) {
            left->clear();
            char chunk[256];
            ssize_t got;
            while (reader >= 0 && (got = read(reader, chunk, sizeof chunk)) > 0) left->append(chunk, got);
        }
        if (reader >= 0) close(reader);
        return r;
    }
};

TEST_F(Jump, status_follows_the_shells_convention_and_the_file_holds_only_where_to_go)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string left, out;
        std::string cwd = "";
    } cases[] = {
        {"a jump", {"work"}, 0, f.c + "/Work\n", "KAZ: compiling directory list\n"},
        // An empty line when the shell stays: a function that reads no line
        // at all knows that its read failed.
        {"-m", {"-m"}, 0, "\n", "KAZ: compiling directory list\n"},
        {"up a level", {".."}, 0, f.c + "\n", ""},
        {"nothing found", {"-m", "zzz"}, 1, "\n", "KAZ: compiling directory list\nKAZ: match not found\n"},
        {"the answer N (no terminal)", {"zzz"}, 1, "\n", "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n"},
        {"a drive that cannot be used", {"q."}, 1, "\n", "KAZ: drive Q is unavailable"},
        // The lines appended before the run ended stay, as a command interpreter would run them.
        {"a jump, then nothing found", {"work", "-m", "zzz"}, 1, f.c + "/Work\n",
         "KAZ: compiling directory list\nKAZ: compiling directory list\nKAZ: match not found\n"},
        {"the usage text", {}, 0, "\n", "\nKAZ v" KAZ_VERSION "\n"},
        // The shortest directory there is.
        {"up a level outside every drive, to the root", {".."}, 0, "/\n", "", "/"},
    };
    for (const Case& c : cases) {
        std::remove((f.c + "/dir.lst").c_str());
        if (c.what != std::string("a jump") && c.what != std::string("a jump, then nothing found")) {
            write_file(file, "");
            jump({"-m"});
        }
        write_file(file, "");
        std::string left;
        ProcessResult r = jump(c.args, &left, c.cwd);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.what << ": " << r.out;
        EXPECT_FALSE(exists(file)) << c.what;
    }
}

// "-": the directory goes to the command substitution (or the pipe) that
// called kaz-shell and the messages to standard error; no file is made, so no
// folder is needed. The line comes whole, empty when the shell stays, so that
// a caller tells a run that ended from one that did not. An output
// redirected into a file or a device would never give the shell the
// directory: nothing at all is done then.
TEST_F(Jump, for_a_command_substitution_no_file_is_made_and_a_redirected_output_is_refused)
{
    f.env["TMPDIR"] = f.base.path + "/none";
    const std::string refused =
        "kaz-shell: refusing to jump: its output is redirected, so the shell would not be given the directory; call it "
        "without the redirection\n";
    struct Case {
        const char* what;
        std::string script, out, err;
    } cases[] = {
        {"into a file", "\"$0\" jump - -m work > out; echo \"$?:$(cat out)\"", "1:\n", refused},
        {"into /dev/null", "\"$0\" jump - -m work > /dev/null; echo $?", "1\n", refused},
        {"a command substitution", "d=$(\"$0\" jump - -m work); echo \"$?:$d\"", "0:" + f.c + "/Work\n",
         "KAZ: compiling directory list\n"},
        {"no move: an empty line", "d=$(\"$0\" jump - zzz; s=$?; echo .; exit $s); echo \"$?:$d\"", "1:\n.\n",
         "KAZ: couldn't find 'zzz'\nKAZ: recompile and retry [Y/n]: N\n"},
    };
    for (const Case& c : cases) {
        const bool listed = exists(f.c + "/dir.lst");
        RunOptions in;
        in.cwd = f.c;
        const ProcessResult r = run_process("/bin/sh", {"-c", c.script, KAZ_SHELL_BINARY}, f.env, in);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        if (c.err == refused) {
            EXPECT_EQ(exists(f.c + "/dir.lst"), listed) << c.what << ": nothing is done";
        }
    }
}

TEST_F(Jump, the_arguments_reach_the_tool_as_typed)
{
    make_dirs(f.c, {"a b", "$(x)", "-dash"});
    for (const std::string name : {"a b", "$(x)", "-dash"}) {
        write_file(file, "");
        std::string left;
        ProcessResult r = jump({"-y", name}, &left);
        EXPECT_EQ(r.status, 0) << name << r.out << r.err;
        EXPECT_EQ(left, f.c + "/" + name + "\n");
    }
}

// kazi says what kaz says of a drive whose root has gone, not that its list
// could not be read.
TEST_F(Jump, picking_on_a_drive_whose_root_has_gone_is_an_invalid_drive)
{
    f.env["KAZ_DRIVES"] = "C=" + f.c + ":E=" + f.base.path + "/gone";
    write_file(file, "");
    RunOptions in;
    in.cwd = f.c;
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"pick", file, "e.games"}, f.env, in);
    EXPECT_EQ(r.out, "KAZ: invalid drive specification (E:)\n");
    EXPECT_EQ(r.status, 1);
}

// Without a terminal there is nothing to pick on, with fzf installed or not.
TEST_F(Jump, picking_without_a_terminal_says_so_even_with_fzf_on_path)
{
    make_dirs(f.c, {"Work/docs", "Old/docs"});
    write_file(file, "");
    jump({"-m"});
    f.env["PATH"] = "/usr/bin:/bin";
    write_file(file, "");
    RunOptions in;
    in.cwd = f.c;
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"pick", file, "docs"}, f.env, in);
    EXPECT_EQ(r.out, "KAZ: 2 directories match 'docs'; picking one needs a terminal\n") << r.err;
    EXPECT_EQ(r.status, 1);
}

// The shell reads one line from the file: a directory whose path holds a
// line feed would reach it as the shorter path before it, which may exist.
TEST_F(Jump, a_directory_whose_path_holds_a_line_feed_is_refused_not_cut_short)
{
    const std::string root = f.base.path + "/a\nb";
    make_dirs(f.base.path, {"a", "a\nb/Games"});
    f.env["KAZ_DRIVES"] = "C=" + root;
    for (const char* args : {"games", ".."}) {
        write_file(file, "");
        jump({"-y", args}, nullptr, root + "/Games");
        write_file(file, "");
        std::string left;
        ProcessResult r = jump({args}, &left, root + "/Games");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(left, "\n") << args;
        EXPECT_NE(r.err.find("kaz-shell: the shell cannot be given a directory whose path holds a line feed: '" +
                             f.base.path + "/a\\x0ab"),
                  std::string::npos)
            << args << "\n" << r.out << "\n" << r.err;
    }
}

TEST_F(Jump, refuses_any_file_the_function_did_not_just_create_and_leaves_it_as_it_was)
{
    const std::string target = f.base.path + "/notes";
    struct Case {
        const char* what;
        void (*make)(const std::string& file, const std::string& target);
        const char* why;
    } cases[] = {
        {"missing", [](const std::string&, const std::string&) {}, "it cannot be opened"},
        {"a symbolic link", [](const std::string& p, const std::string& t) { symlink(t.c_str(), p.c_str()); },
         "it is a symbolic link"},
        {"a FIFO", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }, "it is not a regular file"},
        {"a directory", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); },
         "it is not a regular file"},
        {"not empty", [](const std::string& p, const std::string&) { write_file(p, "my notes\n"); }, "it is not empty"},
        {"another name of a file", [](const std::string& p, const std::string& t) { link(t.c_str(), p.c_str()); },
         "it has other names"},
    };
    for (const Case& c : cases) {
        write_file(target, "");
        c.make(file, target);
        ProcessResult r = jump({"games"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "kaz-shell: refusing command file '" + file + "': " + c.why + "; it is left as it was\n")
            << c.what;
        EXPECT_EQ(r.out, "") << c.what << ": the tool ran";
        EXPECT_EQ(read_file(target), "") << c.what;
        struct stat info;
        EXPECT_EQ(lstat(file.c_str(), &info) == 0, std::string(c.what) != "missing") << c.what;
        if (std::string(c.what) == "not empty") {
            EXPECT_EQ(read_file(file), "my notes\n");
        }
        std::remove(file.c_str());
        rmdir(file.c_str());
    }
    if (geteuid() == 0) {
        write_file(file, "");
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ProcessResult r = jump({"games"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kaz-shell: refusing command file '" + file + "': it belongs to another user; it is left as it was\n");
        EXPECT_TRUE(exists(file));
    }
}

TEST_F(Jump, removes_the_command_file_when_a_signal_ends_the_run)
{
    // A compile that takes a while, signalled in the middle.
    make_wide_tree(f.c + "/Work", 40000);
    const auto start = [&] {
        write_file(file, "");
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            if (chdir(f.c.c_str()) != 0) _exit(126);
            std::vector<std::string> strings = {"KAZ_DRIVES=" + f.env.at("KAZ_DRIVES"), "HOME=" + f.home,
                                                "PATH=/usr/bin:/bin"};
            std::vector<char*> envp;
            for (std::string& s : strings) envp.push_back(s.data());
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(KAZ_SHELL_BINARY), const_cast<char*>("jump"), file.data(),
                            const_cast<char*>("-m"), nullptr};
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        return static_cast<int>(pid);
    };
    // Signalled once its list is being written.
    const auto writing_list = [&] {
        for (const std::string& name : list_names(f.c))
            if (name.rfind(".dir.lst.", 0) == 0) return true;
        return false;
    };
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(signal_once_started(start, writing_list, signal_number), -signal_number) << signal_number;
        EXPECT_FALSE(exists(file)) << signal_number;
        for (const std::string& name : list_names(f.c)) EXPECT_NE(name.rfind(".dir.lst.", 0), 0u) << name;
    }
}

}  // namespace
