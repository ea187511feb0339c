// The process's own start and end on Windows: whatever way the run ends,
// no temporary file is left behind.
#include <cstdlib>
#include <windows.h>

#include "platform/internal.h"
#include "platform/process.h"

namespace {

// How Windows reports a run ended by Ctrl-C.
constexpr UINT control_c_exit = 0xC000013A;

// Set while a SignalHold is held; the console handler waits for it.
volatile LONG holding = 0;

// Runs on its own thread; while a SignalHold is held it waits for it.
BOOL WINAPI on_console_event(DWORD)
{
    while (holding) Sleep(1);
    remove_temp_files();
    return FALSE;  // the default handling then ends the process
}

}  // namespace

void platform_start()
{
    std::atexit(remove_temp_files);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

SignalHold::SignalHold() { InterlockedIncrement(&holding); }
SignalHold::~SignalHold() { InterlockedDecrement(&holding); }

void end_as_interrupted()
{
    remove_temp_files();
    ExitProcess(control_c_exit);
}
