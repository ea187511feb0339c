// Single keys from the console, without echo. An extended key arrives as two
// codes (0 or 0xE0, then its scan code); the answer is the first.
#include <conio.h>
#include <cstdlib>
#include <windows.h>

#include "platform/platform.h"

namespace {

constexpr int ctrl_c = 3;
constexpr int control_c_exit = static_cast<int>(0xC000013A);  // how Windows reports a run ended by Ctrl-C

bool console_input()
{
    HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return false;
    DWORD mode;
    const bool console = GetConsoleMode(input, &mode) != 0;
    CloseHandle(input);
    return console;
}

}  // namespace

bool key_waiting() { return console_input() && _kbhit(); }

void discard_waiting_keys()
{
    while (key_waiting()) _getch();
}

int read_key()
{
    if (!console_input()) return 'N';
    const int key = _getch();
    // _getch takes Ctrl-C as a key; it ends the run as the signal would.
    if (key == ctrl_c) std::exit(control_c_exit);
    return key;
}
