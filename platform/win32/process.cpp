// The process's own start and end on Windows: whatever way the run ends,
// no temporary file is left behind.
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "platform/platform.h"
#include "win32_internal.h"

namespace {

constexpr int temp_slots = 2;
char temp_paths[temp_slots][MAX_PATH];
volatile LONG temp_in_use[temp_slots];
volatile LONG holding = 0;

void remove_temp_files()
{
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i]) {
            DeleteFileA(temp_paths[i]);
            temp_in_use[i] = 0;
        }
}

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

void register_temp_file(const char* path)
{
    for (int i = 0; i < temp_slots; ++i)
        if (!temp_in_use[i]) {
            std::strncpy(temp_paths[i], path, MAX_PATH - 1);
            temp_paths[i][MAX_PATH - 1] = '\0';
            temp_in_use[i] = 1;
            return;
        }
}

void forget_temp_file(const char* path)
{
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i] && std::strcmp(temp_paths[i], path) == 0) temp_in_use[i] = 0;
}

SignalHold::SignalHold() { InterlockedIncrement(&holding); }
SignalHold::~SignalHold() { InterlockedDecrement(&holding); }
