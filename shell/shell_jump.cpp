// kaz-shell jump COMMAND_FILE [ARGUMENTS...]: everything one jump needs after
// the shell function has created its command file, in the one process the
// shell starts. The tool's own logic runs here with the same messages and the
// same question as the kaz program; each move it makes is applied at once to
// where the shell will be, and at the end only the directory to change to is
// left in the file: one line, empty when the shell stays, and with KAZ_ECHO=1
// after a directory a second that shows it (answer_for_the_shell). The function
// opens the file for reading before the call and kaz-shell removes it, so the
// shell needs neither a command substitution nor rm.
//
// kaz-shell pick works inside the same steps: it makes the moves of the
// directory the user picked instead of running a search.
//
// A shell that cannot hold a file open across a call (tcsh), or that has no
// random source to name one with (sh), passes "-" for the file: kaz-shell
// then writes the messages to standard error and the lines to standard
// output, for the shell's command substitution, and needs no file at all.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/shell_services.h"
#include "shell/shell.h"

namespace {

// The tool's run, as the program makes it, with its moves applied to where
// the shell is rather than written into the command file as lines.
JumpWork run_the_tool(Console& console, int argc, char** argv)
{
    JumpWork work;
    // Only the usage text, for no argument at all, is no failure.
    if (argc == 0) return console.write(usage_text()), work;
    std::variant<DriveMap, std::string> loaded = load_drive_map();
    if (auto* bad = std::get_if<std::string>(&loaded)) {
        console.write(invalid_drive_map(*bad).message);
        work.status = 1;
        return work;
    }
    DriveMap& drives = std::get<DriveMap>(loaded);
    // The shell starts where this process started; the tool's map is its
    // own, moved by every search that proves a directory.
    ShellPlace shell(drives);
    TerminalKeys keys;
    Session session{console, keys, drives, shell};
    RunResult result = run_arguments(session, std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    console.write(result.last.message);
    work.interrupted = result.last.kind == Outcome::Kind::interrupted;
    // The program ends with 1 after a search that found a directory and
    // with 0 after everything else, a failed search included (cmd.exe's
    // errorlevel reads so); the function follows its shell's convention
    // instead: 0 when the shell moved or the command did what was asked,
    // 1 when a search did not move the shell or anything failed (a message
    // has said what). An ended run said why it stopped: nothing found, the
    // answer N, a file or drive that could not be used. The moves made
    // before it stay made, as an interpreter runs the lines appended before.
    work.status = result.failed || result.last.kind == Outcome::Kind::ended ? 1 : 0;
    if (!work.interrupted && shell.moved()) work.destination = shell.destination();
    return work;
}

// The directory the work leads the shell to, or "" for none; a path the
// shell could not be given fails the jump. The shell reads one line: a path
// that holds a line feed (a drive root, the home or working directory may)
// would reach it cut short, as another directory.
std::string directory_for_the_shell(const JumpWork& work, bool* failed)
{
    std::string directory = work.destination ? work.destination->directory : std::string();
    *failed = work.destination && work.destination->failed;
    if (directory.find('\n') != std::string::npos) {
        std::fprintf(stderr, "kaz-shell: the shell cannot be given a directory whose path holds a line feed: '%s'\n",
                     controls_escaped(directory).c_str());
        directory.clear();
        *failed = true;
    }
    return directory;
}

// What the shell reads: the directory's line, empty when the shell stays
// (always a line: a function that reads none knows that its read failed,
// not that nothing moved). With KAZ_ECHO=1 a second line follows a
// directory: the directory as the function prints it after the move, its
// control characters escaped as in every message, so that no name drives
// the terminal.
std::string answer_for_the_shell(const std::string& directory)
{
    std::string answer = directory + "\n";
    if (!directory.empty() && echo_requested()) answer += controls_escaped(directory) + "\n";
    return answer;
}

// "-": the directory goes to standard output, for the command substitution
// (or the pipe) that called kaz-shell, and the messages to standard error; no
// file is made, so none can be left behind whatever ends the run. The line
// is written as to the command file, empty when the shell stays: a command
// substitution drops it, and a caller that reads no line at all knows that
// the run did not end (nushell counts a program that SIGPIPE ended as one
// that succeeded). A standard output that is a file is a redirection of the
// call (tcsh hands one given to its alias to the commands inside it): the
// directory would never reach the shell, and nothing is done.
int jump_for_command_substitution(const JumpStep& step)
{
    if (standard_output_is_a_file()) {
        std::fputs("kaz-shell: refusing to jump: its output is redirected, so the shell would not be given the "
                   "directory; call it without the redirection\n",
                   stderr);
        return 1;
    }
    StandardError to_standard_error;  // the messages: standard output carries the directory
    const JumpWork work = step(to_standard_error);
    if (work.interrupted) end_as_interrupted();
    bool failed = false;
    const std::string answer = answer_for_the_shell(directory_for_the_shell(work, &failed));
    if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0) {
        std::fputs("kaz-shell: couldn't write the directory to standard output\n", stderr);
        return 1;
    }
    return failed ? 1 : work.status;
}

}  // namespace

int within_jump_file(const char* command_file, const JumpStep& step)
{
    if (std::strcmp(command_file, "-") == 0) return jump_for_command_substitution(step);
    const std::optional<std::string> path = absolute_host_path(command_file);
    if (!path) {
        std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", controls_escaped(command_file).c_str());
        return 1;
    }
    CommandFileRefusal refusal;
    JumpFile file(*path, &refusal);
    if (!file.accepted()) {
        std::fprintf(stderr, "kaz-shell: refusing command file '%s': %s; it is left as it was\n",
                     controls_escaped(*path).c_str(), refusal_text(refusal));
        return 1;
    }
    if (!file.make_private()) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", controls_escaped(*path).c_str());
        return 1;
    }
    StandardOutput to_standard_output;
    const JumpWork work = step(to_standard_output);
    if (work.interrupted) {
        static_cast<void>(file.finish(""));  // the run ends as the key would have ended it, whatever this says
        end_as_interrupted();
    }
    bool failed = false;
    if (!file.finish(answer_for_the_shell(directory_for_the_shell(work, &failed)))) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", controls_escaped(*path).c_str());
        return 1;
    }
    return failed ? 1 : work.status;
}

int run_jump(const char* command_file, int argc, char** argv)
{
    return within_jump_file(command_file, [argc, argv](Console& console) { return run_the_tool(console, argc, argv); });
}
