// kaz-shell: what stands in for the command interpreter on POSIX shells. It
// prints the shell function that users load at start-up, starts the tool, and
// applies the lines the tool appended to the command file, without ever
// running any part of a line as shell code.
#pragma once

// The shell code that defines the function (bash, zsh, fish or sh), with the
// absolute paths of kaz and kaz-shell in it. Returns false for an unknown
// shell or a function name that is not a plain word.
bool print_init(const char* shell, const char* function_name, const char* kaz_path, const char* kaz_shell_path);

// Applies the lines after the first of the command file, starting from the
// working directory; prints the final directory, or nothing when no line was
// appended. Lines it cannot apply are reported on standard error and
// skipped. Returns 0, or 1 when the file cannot be read.
int run_command_file(const char* command_file);

// Runs kaz with the command file and the user's arguments, unchanged, and
// returns its exit status (130 when Ctrl-C ended it).
int run_tool(const char* kaz_path, int argc, char** argv);
