// kaz-shell: what stands in for the command interpreter on POSIX shells. It
// prints the shell function that users load at start-up, runs the tool's
// logic for the function with its moves applied to where the shell will be,
// and interprets a command file's lines, without ever running any part of
// a line as shell code.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/console.h"
#include "platform/drives.h"
#include "search/argument.h"
#include "search/list_scan.h"
#include "session/moves.h"

// The version, from the build (CMakeLists.txt's project()).
extern const char* const kaz_version;

// What kaz-shell init is asked for.
struct InitRequest {
    std::string shell;              // bash, zsh, fish, sh, tcsh, csh, elvish, xonsh or nushell
    std::string jump_name = "kaz";  // the jump function (--cmd)
    std::string pick_name;          // the picking function (--pick-cmd; else the jump's name and i)
    std::string kaz_shell;          // the absolute path of kaz-shell
    bool prefer_exact = false;      // --prefer-exact: the code sets KAZ_PREFER_EXACT=1
};

// The names of the two functions, which their help is given in.
struct FunctionNames {
    std::string jump;
    std::string pick;
};

// The shell code that defines the functions, their completion and their
// help, with the absolute path of kaz-shell in it. Says why and returns 2
// for an unknown shell or a function name the shell cannot take; 0 otherwise.
int print_init(const InitRequest& request);

// The help a function gives for --help or -h ("jump" or "pick", in the
// names the functions were given), and the text of --version; kaz_shell
// locates the installed manual and documents.
std::string function_help(std::string_view which, const FunctionNames& names, const std::string& kaz_shell);
std::string version_text();

// Where the moves of a run lead the shell.
struct Destination {
    std::string directory;  // the host directory; empty when it cannot be entered (a failure)
    bool failed = false;    // a move could not be made, or the directory cannot be entered
                            // (a message said why)
};

// The sink of kaz-shell's moves: where the shell will be. It starts where
// this process started, on the drive map given, and applies each move to
// that map as it is made, with the effect that the move's line in a command
// file has (kaz-shell run parses the lines into the same moves).
class ShellPlace final : public MoveSink {
public:
    explicit ShellPlace(DriveMap start);
    using MoveSink::make;
    // Applies the moves in order. One that cannot be made is reported on
    // standard error and skipped, as an interpreter goes on after a failed
    // CD: nothing here ends the run.
    std::optional<Outcome> make(std::span<const Move> moves) override;
    // A failure said elsewhere (a line of kaz-shell run that is no move):
    // the destination's own check then says nothing more.
    void note_failure() { failed_ = true; }
    bool moved() const { return moved_; }
    // Where the moves have led so far; a directory that has gone since is
    // reported and not given.
    Destination destination() const;

private:
    bool apply(const Move& move);
    bool apply_drive(char letter);
    bool apply_directory(const std::string& path);
    bool apply_up();
    bool apply_up_outside();

    DriveMap drives_;      // the shell's, never the tool's own
    bool on_drive_ = false;
    std::string outside_;  // the host path while on no drive (before any move led onto one)
    bool moved_ = false;
    bool failed_ = false;
};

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

// kaz-shell run: parses the lines after the first of the command file into
// moves and applies them from the working directory (a line that is no move
// is reported and skipped); prints the final directory, or nothing when no
// line was appended. Returns 0, or 1 when the file cannot be read or a line
// could not be applied.
int run_command_file(const char* command_file);

// What the work done inside a jump's command file came to.
struct JumpWork {
    bool interrupted = false;  // Ctrl-C: the process ends as the key would have ended it
    int status = 0;            // the function's status, unless the destination failed
    std::optional<Destination> destination;  // none when no move was made
};
// The work: the tool's logic with its moves going to a ShellPlace, writing
// its messages to console.
using JumpStep = std::function<JumpWork(Console& console)>;

// Accepts the command file and writes its first line, does the step, and
// leaves in the file only the line of the directory the step's moves lead
// to (an empty line for none), for the shell to read; for "-", prints the
// directory instead. Returns the status the function returns.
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
