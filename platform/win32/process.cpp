// The process's own start and end on Windows: whatever way the run ends,
// no temporary file is left behind and the console's input mode is restored.
#include <cstdlib>
#include <windows.h>
#include <shellapi.h>

#include "platform/internal.h"
#include "platform/process.h"
#include "win32.h"

namespace {

// How Windows reports a run ended by Ctrl-C.
constexpr UINT control_c_exit = 0xC000013A;

// Set while a SignalHold is held; the console handler waits for it.
volatile LONG holding = 0;

// Runs on its own thread; while a SignalHold is held it waits for it.
// Ctrl-C and Ctrl-Break end the process as the system's default handler
// does, with STATUS_CONTROL_C_EXIT, which cmd.exe and other parents take
// for Ctrl-C (Wine's default handler would end it with 0). A closed console
// or a logoff is left to the default handling.
BOOL WINAPI on_console_event(DWORD event)
{
    while (holding) Sleep(1);
    restore_console_input();
    remove_temp_files();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(control_c_exit);
    return FALSE;
}

}  // namespace

// argv holds the arguments in the ANSI code page, where a name outside it
// has already become a question mark: they are read again from the wide
// command line, split by the system's rules. Should those split it otherwise
// than the C runtime did, argv is taken as it is.
ProgramArguments::ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    bool converted = wide != nullptr && count == argc;
    for (int i = 0; converted && i < count; ++i) {
        std::optional<std::string> text = to_utf8(wide[i]);
        if (text) text_.push_back(std::move(*text));
        converted = text.has_value();
    }
    if (wide) LocalFree(wide);
    if (!converted) text_.assign(argv, argv + argc);
    for (std::string& text : text_) pointers_.push_back(text.data());
}

void platform_start()
{
    std::atexit(remove_temp_files);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

SignalHold::SignalHold() { InterlockedIncrement(&holding); }
SignalHold::~SignalHold() { InterlockedDecrement(&holding); }

void end_as_interrupted()
{
    restore_console_input();
    remove_temp_files();
    ExitProcess(control_c_exit);
}
