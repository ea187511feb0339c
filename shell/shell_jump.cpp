// kaz-shell jump COMMAND_FILE [ARGUMENTS...]: everything one jump needs after
// the shell function has created its command file, in the one process the
// shell starts. The tool's own logic runs here, on that command file, with
// the same messages and the same question as the kaz program; then the lines
// it appended are applied, and only the directory to change to is left in
// the file. The function opens the file for reading before the call and
// kaz-shell removes it, so the shell needs neither a command substitution
// nor rm.
//
// kaz-shell pick works inside the same steps: it appends the lines of the
// directory the user picked instead of running a search.
//
// A shell that cannot hold a file open across a call (tcsh) passes "-" for
// the file: kaz-shell then makes a private command file of its own, writes
// the messages to standard error and the directory to standard output, for
// the shell's command substitution.
#include <cstdio>
#include <cstring>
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

// The messages of a jump whose standard output carries the directory.
class StandardError final : public Console {
public:
    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
};

// The tool's run, exactly as the program would make it.
JumpWork run_the_tool(const std::string& command_file, Console& console, int argc, char** argv)
{
    std::string name = "kaz";
    std::string file = command_file;
    std::vector<char*> arguments = {name.data(), file.data()};
    for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
    TerminalKeys keys;
    RunResult result = run_program(arguments, console, keys, load_drive_map());
    console.write(result.last.message);
    JumpWork work;
    work.interrupted = result.last.kind == Outcome::Kind::interrupted;
    // The program ends with 1 after a search that found a directory and
    // with 0 after everything else, a failed search included (cmd.exe's
    // errorlevel reads so); the function follows its shell's convention
    // instead: 0 when the shell moved or the command did what was asked,
    // 1 when a search did not move the shell or anything failed (a message
    // has said what). An ended run said why it stopped: nothing found, the
    // answer N, a file or drive that could not be used. Only the usage
    // text, for no argument at all, is no failure.
    work.status = result.failed || (result.last.kind == Outcome::Kind::ended && argc > 0) ? 1 : 0;
    return work;
}

// The lines appended to the command file, applied from where the shell is;
// the run may have moved its drives, so the map is loaded afresh.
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

// The command file of this call: the shell's, or a private one of our own.
std::optional<std::string> command_file_path(const char* given, bool own)
{
    if (own) {
        const std::string folder = temporary_folder();
        std::optional<std::string> made = create_private_file(folder);
        if (!made) std::fprintf(stderr, "kaz-shell: couldn't create a command file in '%s'\n", shown(folder).c_str());
        return made;
    }
    std::optional<std::string> path = absolute_host_path(given);
    if (!path) std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", shown(given).c_str());
    return path;
}

}  // namespace

int within_jump_file(const char* command_file, const JumpStep& step)
{
    const bool own = std::strcmp(command_file, "-") == 0;
    const std::optional<std::string> path = command_file_path(command_file, own);
    if (!path) return 1;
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
    StandardOutput to_standard_output;
    StandardError to_standard_error;
    const JumpWork work = step(*path, own ? static_cast<Console&>(to_standard_error) : to_standard_output);
    if (work.interrupted) {
        file.finish("");
        end_as_interrupted();
    }
    const Applied applied = apply_appended(file, *path);
    std::string directory = applied.appended ? applied.directory : std::string();
    bool failed = applied.failed;
    // The shell reads one line: a path that holds a line feed (a drive root,
    // the home or working directory may) would reach it cut short, as
    // another directory.
    if (directory.find('\n') != std::string::npos) {
        std::fprintf(stderr, "kaz-shell: the shell cannot be given a directory whose path holds a line feed: '%s'\n",
                     shown(directory).c_str());
        directory.clear();
        failed = true;
    }
    if (!file.finish(own || directory.empty() ? "" : directory + "\n")) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", shown(*path).c_str());
        return 1;
    }
    if (own && !directory.empty() && (std::printf("%s\n", directory.c_str()) < 0 || std::fflush(stdout) != 0)) {
        std::fputs("kaz-shell: couldn't write the directory to standard output\n", stderr);
        return 1;
    }
    return failed ? 1 : work.status;
}

int run_jump(const char* command_file, int argc, char** argv)
{
    return within_jump_file(command_file, [argc, argv](const std::string& path, Console& console) {
        return run_the_tool(path, console, argc, argv);
    });
}
