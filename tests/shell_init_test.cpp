// kaz-shell init and its help: the shells and names it refuses, the start-up
// line of each shell, the version everywhere.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "driver/driver.h"
#include "shell/init.h"

#include "helpers.h"

namespace {

TEST(Init, refuses_unknown_shells_and_names_the_function_cannot_take)
{
    DriveFixture f;
    struct Case {
        const char* shell;
        const char* name;
        const char* why;
    } refused[] = {
        {"ksh", "kaz",
         "kaz-shell: unknown shell 'ksh': init knows bash, zsh, fish, sh, tcsh, csh, elvish, xonsh and nushell\n"},
        {"bash", "k;rm", "kaz-shell: --cmd 'k;rm' cannot name the bash function: a function name is a word"},
        {"bash", "[", "kaz-shell: --cmd '[' cannot name the bash function: a function name is a word"},
        {"sh", "my-kaz", "kaz-shell: --cmd 'my-kaz' cannot name the sh function: an sh function name"},
        {"bash", "builtin", "kaz-shell: --cmd 'builtin' cannot name the bash function: the shell keeps that word"},
        {"zsh", "local", "kaz-shell: --cmd 'local' cannot name the zsh function: the shell keeps that word"},
        {"sh", "command", "kaz-shell: --cmd 'command' cannot name the sh function: the shell keeps that word"},
        {"fish", "set", "kaz-shell: --cmd 'set' cannot name the fish function: the shell keeps that word"},
        {"bash", "x\x1b[2J", "kaz-shell: --cmd 'x\\x1b[2J' cannot name the bash function"},
    };
    for (const Case& c : refused) {
        ProcessResult r = run_process(KAZ_SHELL_BINARY, {"init", c.shell, "--cmd", c.name}, f.env);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind(c.why, 0), 0u) << r.err;
    }
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"init", "zsh", "--cmd", "jump"}, f.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\njump() {\n"), std::string::npos) << r.out;
}

// A path of kaz-shell that a shell cannot quote is refused, never printed
// cut or changed: tcsh quotes no line break, a nushell string holds only
// UTF-8. Every other shell takes the same path.
TEST(Init, refuses_a_path_the_shell_cannot_quote)
{
    DriveFixture f;
    struct Case {
        const char* folder;
        const char* shell;
        const char* why;
    } cases[] = {
        {"line\nbreak", "tcsh", "(it holds a line break)\n"},
        {"not\xffutf8", "nushell", "(it is not UTF-8)\n"},
    };
    for (const Case& c : cases) {
        const std::string folder = f.base.path + "/" + c.folder;
        make_dirs(f.base.path, {c.folder});
        write_file(folder + "/kaz-shell", read_file(KAZ_SHELL_BINARY));
        chmod((folder + "/kaz-shell").c_str(), 0755);
        ProcessResult r = run_process(folder + "/kaz-shell", {"init", c.shell}, f.env);
        EXPECT_EQ(r.status, 2) << c.shell;
        EXPECT_EQ(r.out, "") << c.shell;
        EXPECT_TRUE(r.err.starts_with(std::string("kaz-shell: ") + c.shell + " cannot quote the path '")) << r.err;
        EXPECT_TRUE(r.err.ends_with(c.why)) << r.err;
        EXPECT_EQ(run_process(folder + "/kaz-shell", {"init", "bash"}, f.env).status, 0) << c.shell;
    }
}

// A function file's marks keep a line for the shells they name and for a
// function named cd (cd) or any other (!cd); in a part printed once, cd
// means either function; the notes are left out.
TEST(Init, a_function_file_s_marks_keep_lines_for_the_shells_and_the_names_they_name)
{
    const std::string_view file = "# a note\n"
                                  "#@ for each function\n"
                                  "{NAME} every\n"
                                  "{NAME} bash #@ bash\n"
                                  "{NAME} zsh #@ zsh\n"
                                  "{NAME} named cd #@ cd\n"
                                  "{NAME} not named cd #@ !cd\n"
                                  "{NAME} bash, named cd #@ zsh bash cd\n"
                                  "#@ once\n"
                                  "once, a cd among them #@ cd\n";
    const ShellCode bash{"bash", {file}, sh_quoted, {}};
    InitFacts facts{"kaz", "kazi", "/bin/kaz-shell", "", "", "", "", "", ""};
    EXPECT_EQ(shell_code(bash, facts), "kaz every\nkaz bash\nkaz not named cd\n"
                                       "kazi every\nkazi bash\nkazi not named cd\n");
    facts.jump_name = "cd";
    EXPECT_EQ(shell_code(bash, facts), "cd every\ncd bash\ncd named cd\ncd bash, named cd\n"
                                       "kazi every\nkazi bash\nkazi not named cd\n"
                                       "once, a cd among them\n");
}

// init --prefer-exact sets the rule in the shell that loads its code, for
// everything it runs from then on; without the option nothing is set.
TEST(Init, prefer_exact_sets_the_rule_in_every_shell)
{
    DriveFixture f;
    const std::string nu_code = f.base.path + "/kaz.nu";
    const std::string counted = "; env | grep -c KAZ_PREFER_EXACT=1";  // 1 where it is set
    struct Case {
        const char* binary;
        const char* shell;
        std::function<std::vector<std::string>(const std::string& init)> argv;
    } cases[] = {
        {"bash", "bash", [&](const std::string& init) {
             return std::vector<std::string>{"--norc", "-c", "eval \"$(" + init + ")\"" + counted};
         }},
        {"zsh", "zsh", [&](const std::string& init) {
             return std::vector<std::string>{"-f", "-c", "eval \"$(" + init + ")\"" + counted};
         }},
        {"dash", "sh", [&](const std::string& init) {
             return std::vector<std::string>{"-c", "eval \"$(" + init + ")\"" + counted};
         }},
        {"fish", "fish", [&](const std::string& init) {
             return std::vector<std::string>{"--no-config", "-c", init + " | source" + counted};
         }},
        {"tcsh", "tcsh", [&](const std::string& init) {
             return std::vector<std::string>{"-f", "-c", "eval \"`" + init + "`\"" + counted};
         }},
        {"elvish", "elvish", [&](const std::string& init) {
             return std::vector<std::string>{"-norc", "-c", "eval (" + init + " | slurp)" + counted};
         }},
        {"xonsh", "xonsh", [&](const std::string& init) {
             return std::vector<std::string>{"--no-rc", "-c", "execx($(" + init + "))" + counted};
         }},
        {"nu", "nushell", [&](const std::string&) {
             return std::vector<std::string>{"-n", "-c", "source '" + nu_code + "'; ^env | grep -c KAZ_PREFER_EXACT=1"};
         }},
    };
    for (const Case& c : cases) {
        const std::string binary = shell_output(std::string("command -v ") + c.binary);
        if (binary.empty()) continue;
        for (const bool prefer : {true, false}) {
            const std::string options = prefer ? " --prefer-exact" : "";
            if (std::string_view(c.shell) == "nushell") {
                std::vector<std::string> args = {"init", "nushell"};
                if (prefer) args.push_back("--prefer-exact");
                write_file(nu_code, run_process(KAZ_SHELL_BINARY, args, f.env).out);
            }
            const std::string init = std::string(KAZ_SHELL_BINARY) + " init " + c.shell + options;
            const ProcessResult r = run_process(binary.substr(0, binary.find('\n')), c.argv(init), f.env);
            EXPECT_EQ(r.out, prefer ? "1\n" : "0\n") << c.shell << options << ": " << r.err;
        }
    }
}

// The line each shell's users know, in kaz-shell --help and in the manual.
const char* const start_up_lines[] = {
    "eval \"$(kaz-shell init bash)\"",
    "eval \"$(kaz-shell init zsh)\"",
    "eval \"$(kaz-shell init sh)\"",
    "kaz-shell init fish | source",
    "eval \"`kaz-shell init tcsh`\"",
    "eval \"`kaz-shell init csh`\"",
    "eval (kaz-shell init elvish | slurp)",
    "execx($(kaz-shell init xonsh))",
    "kaz-shell init nushell | save -f ~/.kaz.nu",
    "source ~/.kaz.nu",
};

TEST(KazShellHelp, gives_each_shell_its_own_start_up_line)
{
    ProcessResult r = run_process(KAZ_SHELL_BINARY, {"--help"}, {});
    EXPECT_EQ(r.status, 0);
    for (const char* line : start_up_lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(KazShellHelp, the_manual_gives_the_same_lines)
{
    if (shell_output("command -v man").empty()) GTEST_SKIP() << "man is not installed";
    const std::string page =
        shell_output("MANWIDTH=160 LC_ALL=C man -l '" KAZ_SOURCE_DIR "/docs/kaz.1' 2>/dev/null | col -b");
    ASSERT_NE(page.find("SETTING UP"), std::string::npos) << page;
    for (const char* line : start_up_lines) EXPECT_NE(page.find(line), std::string::npos) << line;
}

TEST(KazShellHelp, the_version_is_the_build_s_everywhere)
{
    EXPECT_EQ(run_process(KAZ_SHELL_BINARY, {"--version"}, {}).out, std::string("kaz-shell ") + KAZ_VERSION + "\n");
    // The program's usage text names it too, written out by hand.
    EXPECT_NE(usage_text().find(std::string("KAZ v") + KAZ_VERSION + "\n"), std::string::npos);
}

}  // namespace
