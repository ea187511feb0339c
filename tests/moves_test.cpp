// The two sinks of a run's moves lead the shell to the same place: the
// program kaz writing its lines and kaz-shell run interpreting them, against
// kaz-shell jump (and pick) applying the moves as they are made, on the same
// real drives from the same starting point.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "helpers.h"

namespace {

struct Moves : testing::Test {
    DriveFixture f;
    std::string file;  // the jump's command file, as the function creates it

    Moves()
    {
        make_dirs(f.c, {"Games/Id", "Work"});
        make_dirs(f.d, {"Work/Old", "Music"});
        make_dirs(f.base.path, {"tmp"});
        file = f.base.path + "/tmp/kaz.1";
        run_kaz(f, {"-m", "-md"});
    }

    // The shell's place after scene, a sh command list run from drive C's root.
    std::string in_scene(const std::string& scene, const std::string& then) const
    {
        return "cd '" + f.c + "' && " + scene + " && " + then;
    }

    struct Ended {
        std::string directory;  // where the shell is to go, "" for nowhere
        std::string messages;   // the tool's
        std::string reported;   // kaz-shell's, of the moves it could not make
    };

    // kaz writes its lines into a command file; kaz-shell run applies them
    // from where the shell is.
    Ended through_lines(const std::string& scene, const std::vector<std::string>& args) const
    {
        write_file(f.cmd, "@kaz %0 %*\r\n");
        const std::string said = f.base.path + "/said";
        std::vector<std::string> all = {"-c",
                                        in_scene(scene, "k=$0 ks=$1 cmd=$2 said=$3 && shift 4 && "
                                                        "{ \"$k\" \"$cmd\" \"$@\" >\"$said\"; exec \"$ks\" run \"$cmd\"; }"),
                                        KAZ_BINARY, KAZ_SHELL_BINARY, f.cmd, said, "-"};
        all.insert(all.end(), args.begin(), args.end());
        const ProcessResult r = run_process("/bin/sh", all, f.env);
        return {r.out, read_file(said), r.err};
    }

    // kaz-shell jump (or pick) applies each move as it is made and leaves
    // the directory in the file the function reads.
    Ended through_moves(const std::string& scene, const char* how, const std::vector<std::string>& args) const
    {
        write_file(file, "");
        const int reader = open(file.c_str(), O_RDONLY);
        std::vector<std::string> all = {"-c", in_scene(scene, "exec \"$0\" \"$@\""), KAZ_SHELL_BINARY, how, file};
        all.insert(all.end(), args.begin(), args.end());
        const ProcessResult r = run_process("/bin/sh", all, f.env);
        std::string left;
        char chunk[256];
        ssize_t got;
        while (reader >= 0 && (got = read(reader, chunk, sizeof chunk)) > 0) left.append(chunk, got);
        if (reader >= 0) close(reader);
        // The file holds one line either way: an empty one when the shell stays.
        EXPECT_TRUE(left.ends_with('\n')) << scene << ": '" << left << "'";
        return {left == "\n" ? "" : left, r.out, r.err};
    }
};

TEST_F(Moves, applied_as_they_are_made_they_lead_where_the_lines_lead)
{
    const std::string gone_with_parent = "mkdir -p A/B/C && cd A/B/C && rm -r ../../B";
    struct Case {
        const char* what;
        std::string scene;
        std::vector<std::string> args;
        std::string directory;
        const char* how = "jump";
    } cases[] = {
        {"a search", "cd Games", {"work"}, f.c + "/Work\n"},
        {"a named drive, then up", "cd Games", {"d.old", "."}, f.d + "/Work\n"},
        {"a root stays where it is", "cd Games/Id", {"...."}, f.c + "\n"},
        // The moves of several arguments in turn, across drives.
        {"drives in turn", "cd Games/Id", {"d.old", ".", "c.id", "."}, f.c + "/Games\n"},
        {"a search after a named drive reads that drive's list", "true", {"d.old", "music"}, f.d + "/Music\n"},
        {"moves made before a later argument ends the run", "true", {"work", "-m", "zzz"}, f.c + "/Work\n"},
        {"moves made before the answer N", "true", {"work", ".", "zzz"}, f.c + "\n"},
        {"up outside every drive", "cd ../home", {"."}, f.base.path + "\n"},
        {"up outside, then onto a drive", "cd ../home", {".", "games"}, f.c + "/Games\n"},
        {"up from where the parent has gone", gone_with_parent, {".", "."}, ""},
        {"a pick of one candidate", "true", {"d.old"}, f.d + "/Work/Old\n", "pick"},
    };
    for (const Case& c : cases) {
        const Ended lines = through_lines(c.scene, c.args);
        const Ended moves = through_moves(c.scene, c.how, c.args);
        EXPECT_EQ(lines.directory, c.directory) << c.what << ": " << lines.messages << lines.reported;
        EXPECT_EQ(moves.directory, lines.directory) << c.what << ": " << moves.messages << moves.reported;
        EXPECT_EQ(moves.messages, lines.messages) << c.what;
        EXPECT_EQ(moves.reported, lines.reported) << c.what;
    }
}

}  // namespace
