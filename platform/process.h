// The process's own start and end.
#pragma once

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
