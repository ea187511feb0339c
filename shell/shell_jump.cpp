// kaz-shell jump COMMAND_FILE [ARGUMENTS...]: everything one jump needs after
// the shell function has created its command file, in the one process the
// shell starts. The tool's own logic runs here, on that command file, with
// the same messages and the same question as the kaz program; then the lines
// it appended are applied, and only the directory to change to is left in
// the file. The function opens the file for reading before the call and
// kaz-shell removes it, so the shell needs neither a command substitution
// nor rm.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/shell_services.h"
#include "shell/shell.h"

namespace {

// The command file's first line names what started the tool; it is never run.
constexpr const char* first_line = "@kaz %0 %*\r\n";

// The tool's run, exactly as the program would make it.
RunResult run_the_tool(const std::string& command_file, int argc, char** argv)
{
    std::string name = "kaz";
    std::string file = command_file;
    std::vector<char*> arguments = {name.data(), file.data()};
    for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
    StandardOutput console;
    TerminalKeys keys;
    RunResult result = run_program(arguments, console, keys, load_drive_map());
    console.write(result.last.message);
    return result;
}

// The lines the tool appended, applied from where the shell is; the tool's
// own run may have moved its drives, so the map is loaded afresh.
Applied apply_appended(const JumpFile& file, const std::string& path)
{
    Applied applied;
    std::vector<std::string> lines;
    if (!file.still_named_by_path() || !read_appended_lines(path, &lines)) {
        std::fprintf(stderr, "kaz-shell: couldn't read command file '%s'\n", shown(path).c_str());
        applied.failed = true;
        return applied;
    }
    if (lines.empty()) return applied;
    std::optional<DriveMap> drives = drive_map_or_say_why();
    if (!drives) {
        applied.appended = applied.failed = true;
        return applied;
    }
    return apply_lines(lines, std::move(*drives));
}

// The program ends with 1 after a search that found a directory and with 0
// after everything else, a failed search included (cmd.exe's errorlevel
// reads so); the function follows its shell's convention instead: 0 when
// the shell moved or the command did what was asked, 1 when a search did
// not move the shell or anything failed (a message has said what).
int jump_status(const RunResult& run, const Applied& applied, int user_arguments)
{
    if (applied.failed || run.failed) return 1;
    // An ended run said why it stopped: nothing found, the answer N, a
    // file or drive that could not be used. Only the usage text, for no
    // argument at all, is no failure.
    if (run.last.kind == Outcome::Kind::ended && user_arguments > 0) return 1;
    return 0;
}

}  // namespace

int run_jump(const char* command_file, int argc, char** argv)
{
    const std::optional<std::string> path = absolute_host_path(command_file);
    if (!path) {
        std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", shown(command_file).c_str());
        return 1;
    }
    CommandFileRefusal refusal;
    JumpFile file(*path, &refusal);
    if (!file.accepted()) {
        std::fprintf(stderr, "kaz-shell: refusing command file '%s': %s; it is left as it was\n", shown(*path).c_str(),
                     refusal_text(refusal));
        return 1;
    }
    if (!file.start(first_line)) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", shown(*path).c_str());
        return 1;
    }
    const RunResult run = run_the_tool(*path, argc, argv);
    if (run.last.kind == Outcome::Kind::interrupted) {
        file.finish("");
        end_as_interrupted();
    }
    const Applied applied = apply_appended(file, *path);
    const bool moves = applied.appended && !applied.directory.empty();
    if (!file.finish(moves ? applied.directory + "\n" : "")) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", shown(*path).c_str());
        return 1;
    }
    return jump_status(run, applied, argc);
}
