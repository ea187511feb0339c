// What kaz-shell needs beyond the program's own services (POSIX only).
#pragma once
#include <optional>
#include <string>

// The absolute path of the running program's own file; argv0 is the name it
// was started by, for systems that cannot tell otherwise.
std::optional<std::string> own_program_path(const char* argv0);

// True when path is an executable regular file.
bool is_executable(const std::string& path);

// Runs argv[0] (a path) with its arguments and waits for it. Meanwhile this
// process ignores interrupt and quit, so it always regains control; the
// program keeps the terminal. Returns its exit status, 128 + the signal
// that ended it, or 127 when it could not be started.
int run_and_wait(char* const argv[]);
