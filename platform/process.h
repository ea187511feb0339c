// The process's own start and end.
#pragma once
#include <span>
#include <string>
#include <vector>

// The program's arguments as UTF-8, argv[0] first. On POSIX they are argv
// itself; on Windows they are read from the system's wide command line.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    std::span<char* const> view() const { return pointers_; }

private:
    std::vector<std::string> text_;
    std::vector<char*> pointers_;
};

// Installs what restores the terminal and removes temporary files on every
// way the process ends: a normal end, fatal, or a signal that would end it.
void platform_start();

// While held, terminating signals wait, so that steps that belong together
// (replacing a list and hiding it) are never cut in half.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// Ends the process as the interrupt key would have ended it (the status a
// shell or cmd.exe shows for Ctrl-C).
[[noreturn]] void end_as_interrupted();
