// kaz-shell: what stands in for the command interpreter on POSIX shells. It
// prints the shell function that users load at start-up, runs the tool's
// logic for the function, and applies the lines the tool appended to the
// command file, without ever running any part of a line as shell code.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/console.h"
#include "platform/drives.h"
#include "search/argument.h"

// The version, from the build (CMakeLists.txt's project()).
extern const char* const kaz_version;

// What kaz-shell init is asked for.
struct InitRequest {
    std::string shell;             // bash, zsh, fish, sh, tcsh, csh, elvish or xonsh
    std::string jump_name = "kaz";  // the jump function (--cmd)
    std::string pick_name = "kazi"; // the picking function (--pick-cmd)
    std::string kaz_shell;          // the absolute path of kaz-shell
};

// The shell code that defines the functions, their completion and their
// help, with the absolute path of kaz-shell in it. Says why and returns 2
// for an unknown shell or a function name the shell cannot take; 0 otherwise.
int print_init(const InitRequest& request);

// The help a function gives for --help or -h ("jump" or "pick" for the
// function named name), and the text of --version; kaz_shell locates the
// installed manual and documents.
std::string function_help(std::string_view which, const std::string& name, const std::string& kaz_shell);
std::string version_text();

// What applying the appended lines of a command file came to.
struct Applied {
    bool appended = false;  // the tool appended at least one line
    bool failed = false;    // a line could not be applied (a message said why)
    std::string directory;  // the host directory reached; empty when nothing was appended or
                            // when where the lines lead cannot be entered (a failure)
};

// The lines after the first of the command file, whole whatever their length,
// or false when the file cannot be opened.
bool read_appended_lines(const std::string& command_file, std::vector<std::string>* lines);

// Applies the lines from where the process started, on the drives given.
// Lines it cannot apply are reported on standard error and skipped.
Applied apply_lines(const std::vector<std::string>& lines, DriveMap drives);

// The list a search argument reads and the drive it belongs to, or the
// letter of a drive that is not mapped or whose root cannot be entered: such
// a drive has no list to read, nor one that kaz -m could compile. Each
// caller says so in its own words.
struct SearchedList {
    int drive = 0;
    std::string list;  // its host path
};
std::variant<SearchedList, char> searched_list(const DriveMap& drives, const SearchTarget& target);

// The drive map of the process, or nothing after a message saying why.
std::optional<DriveMap> drive_map_or_say_why();

// Applies the lines after the first of the command file, starting from the
// working directory; prints the final directory, or nothing when no line was
// appended. Returns 0, or 1 when the file cannot be read or a line could not
// be applied.
int run_command_file(const char* command_file);

// What the work done inside a jump's command file came to.
struct JumpWork {
    bool interrupted = false;  // Ctrl-C: the process ends as the key would have ended it
    int status = 0;            // the function's status, unless applying the lines fails
};
// The work: appends the lines that move the shell to the command file at
// path, writing its messages to console.
using JumpStep = std::function<JumpWork(const std::string& path, Console& console)>;

// Accepts the command file (or makes a private one for "-"), does the step,
// applies the lines it appended and leaves the directory to go to for the
// shell. Returns the status the function returns.
int within_jump_file(const char* command_file, const JumpStep& step);

// kaz-shell jump: the one call a shell function makes per jump (see
// shell_jump.cpp). Returns the status the function returns.
int run_jump(const char* command_file, int argc, char** argv);

// kaz-shell pick: shows the candidates of one search argument (in fzf, else
// as a numbered menu) and jumps to the one picked; see shell_pick.cpp.
int run_pick(const char* command_file, int argc, char** argv);

// kaz-shell list: the candidates of a search argument, best first.
int run_list(int argc, char** argv);
extern const char* const list_usage;
