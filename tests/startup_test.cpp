// kaz-shell started without some of its standard streams, as a shell starts
// it for "kaz work >&-" or "kaz work <&-".
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

// A jump that appends a line and prints a message after it: "work" moves,
// then "-m" says it compiles. The shell's own file is held open on
// descriptor 3, as the function holds it, and read once kaz-shell has ended;
// a private file ("-") gives the directory on standard output.
TEST(Startup, a_missing_standard_stream_changes_neither_the_move_nor_the_status)
{
    DriveFixture f;
    make_dirs(f.c, {"work"});
    ASSERT_EQ(run_kaz(f, {"-m"}).status, 0);
    struct Case {
        const char* file;  // "" for the shell's own file
        const char* closed;
    } cases[] = {
        {"", ">&-"},    // the messages' stream
        {"-", "2>&-"},  // the messages' stream of a private file
    };
    const std::string file = f.base.path + "/kaz.jump";
    for (const Case& c : cases) {
        const std::string jump = std::string("\"$0\" jump ") + (*c.file ? "-" : "\"$1\"") + " work -m " + c.closed;
        const std::string script = *c.file ? "dir=$(" + jump + "); printf '%s:%s\\n' $? \"$dir\""
                                           : ": > \"$1\"; exec 3< \"$1\"; " + jump +
                                                 "; status=$?; IFS= read -r dir <&3; printf '%s:%s\\n' $status \"$dir\"";
        const ProcessResult r = run_process("/bin/sh", {"-c", script, KAZ_SHELL_BINARY, file}, f.env, {f.c});
        const std::string expected = "0:" + f.c + "/work\n";
        EXPECT_TRUE(r.out.ends_with(expected)) << c.file << " " << c.closed << "\n" << r.out << r.err;
        EXPECT_FALSE(exists(file)) << c.closed;
    }
}

}  // namespace
