// kaz-shell: what stands in for the command interpreter on POSIX shells. It
// prints the shell function that users load at start-up, runs the tool's
// logic for the function, and applies the lines the tool appended to the
// command file, without ever running any part of a line as shell code.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

// The shell code that defines the function (bash, zsh, fish or sh), with the
// absolute path of kaz-shell in it. Says why and returns 2 for an unknown
// shell or a function name the shell cannot take; 0 otherwise.
int print_init(const char* shell, const char* function_name, const std::string& kaz_shell_path);

// What applying the appended lines of a command file came to.
struct Applied {
    bool appended = false;  // the tool appended at least one line
    bool failed = false;    // a line could not be applied (a message said why)
    std::string directory;  // the host directory reached; empty when nothing was appended
};

// The lines after the first of the command file, whole whatever their length,
// or false when the file cannot be opened.
bool read_appended_lines(const std::string& command_file, std::vector<std::string>* lines);

// Applies the lines from where the process started, on the drives given.
// Lines it cannot apply are reported on standard error and skipped.
Applied apply_lines(const std::vector<std::string>& lines, DriveMap drives);

// The drive map of the process, or nothing after a message saying why.
std::optional<DriveMap> drive_map_or_say_why();

// Applies the lines after the first of the command file, starting from the
// working directory; prints the final directory, or nothing when no line was
// appended. Returns 0, or 1 when the file cannot be read.
int run_command_file(const char* command_file);

// kaz-shell jump: the one call a shell function makes per jump (see
// shell_jump.cpp). Returns the status the function returns.
int run_jump(const char* command_file, int argc, char** argv);
