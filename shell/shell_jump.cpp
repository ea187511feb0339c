// kaz-shell jump COMMAND_FILE [ARGUMENTS...]: everything one jump needs after
// the shell function has created its command file, in one process the shell
// starts. The function opens the file for reading before the call; kaz-shell
// leaves in it only the directory to change to, and removes it, so the shell
// needs neither a command substitution nor rm.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/shell_platform.h"

namespace {

// The command file's first line names what started the tool; it is never run.
constexpr const char* first_line = "@kaz %0 %*\r\n";

constexpr int interrupted = 130;  // 128 + SIGINT, as the shells report Ctrl-C

// The tool runs with the command file's absolute path: it changes its own
// working directory while it searches.
std::string absolute(const char* path)
{
    if (path[0] == '/') return path;
    std::string here(kaz_path_size, '\0');
    if (!host_working_directory(here.data(), here.size())) return path;
    return std::string(here.c_str()) + "/" + path;
}

// The tool, as a child process for now, with the user's arguments exactly as
// typed. Returns its exit status, 128 + a signal that ended it, or 127.
int run_program_on(const std::string& program, const std::string& command_file, int argc, char** argv)
{
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(program.c_str()));
    arguments.push_back(const_cast<char*>(command_file.c_str()));
    for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    return run_and_wait(arguments.data());
}

// Says what went wrong when the program did not end by itself; Ctrl-C needs
// no word, the user pressed it.
void report_abnormal_end(const std::string& program, int status)
{
    if (status == 127)
        std::fprintf(stderr, "kaz-shell: couldn't start the program '%s'\n", printable(program).c_str());
    else if (status > 128 && status != interrupted)
        std::fprintf(stderr, "kaz-shell: the program was ended by signal %d\n", status - 128);
    else if (status > 1 && status != interrupted)
        std::fprintf(stderr, "kaz-shell: the program ended with status %d\n", status);
}

// The lines the program appended, applied; nothing after an abnormal end,
// whose lines may be cut short.
Applied apply_appended(const JumpFile& file, const std::string& path, int program_status)
{
    Applied applied;
    if (program_status > 1) return applied;
    std::vector<std::string> lines;
    if (!file.still_named_by_path() || !read_appended_lines(path.c_str(), &lines)) {
        std::fprintf(stderr, "kaz-shell: couldn't read command file '%s'\n", printable(path).c_str());
        applied.failed = true;
        return applied;
    }
    if (lines.empty()) return applied;
    if (const char* entry = load_drive_map()) {
        std::fprintf(stderr, "kaz-shell: invalid drive map entry '%s' in KAZ_DRIVES\n", printable(entry).c_str());
        applied.appended = applied.failed = true;
        return applied;
    }
    return apply_lines(lines);
}

}  // namespace

// The program ends with 1 after a search that found a directory and with 0
// after everything else, a failed search included (cmd.exe's errorlevel
// reads so); the function follows its shell's convention instead: 0 when
// the shell moved or the command did what was asked, 1 when anything
// failed, 130 after Ctrl-C. Until the program's logic runs inside kaz-shell,
// a search that found nothing cannot be told from -m here, and reads as 0.
int jump_status(int program_status, const Applied& applied)
{
    if (program_status == interrupted) return interrupted;
    if (program_status > 1 || applied.failed) return 1;
    // The program's fatal errors end it with 1 too, before any line is appended.
    if (program_status == 1 && !applied.appended) return 1;
    return 0;
}

int run_jump(const std::string& program, const std::string& looked_for, const char* command_file, int argc,
             char** argv)
{
    const std::string path = absolute(command_file);
    CommandFileRefusal refusal;
    JumpFile file(path, &refusal);
    if (!file.accepted()) {
        std::fprintf(stderr, "kaz-shell: refusing command file '%s': %s; it is left as it was\n",
                     printable(path).c_str(), refusal_text(refusal));
        return 1;
    }
    if (!file.start(first_line)) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", printable(path).c_str());
        return 1;
    }
    if (program.empty()) {
        std::fprintf(stderr, "kaz-shell: the program kaz is missing; it belongs at '%s'\n",
                     printable(looked_for).c_str());
        return 1;
    }
    const int program_status = run_program_on(program, path, argc, argv);
    report_abnormal_end(program, program_status);
    const Applied applied = apply_appended(file, path, program_status);
    const bool moves = applied.appended && !applied.directory.empty();
    if (!file.finish(moves ? applied.directory + "\n" : "")) {
        std::fprintf(stderr, "kaz-shell: couldn't write command file '%s'\n", printable(path).c_str());
        return 1;
    }
    return jump_status(program_status, applied);
}
