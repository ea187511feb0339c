// Single keys from the console, without echo. An extended key arrives as two
// codes (0 or 0xE0, then its scan code); the answer is the first.
#include <conio.h>
#include <windows.h>

#include "platform/keyboard.h"

namespace {

constexpr int ctrl_c = 3;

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

TerminalKeys::~TerminalKeys() = default;

void TerminalKeys::discard_waiting_keys()
{
    while (console_input() && _kbhit()) _getch();
}

KeyPress TerminalKeys::read_key()
{
    if (!console_input()) return {KeyPress::Kind::key, 'N'};
    const int key = _getch();
    // _getch takes Ctrl-C as a key: the run then ends as the interrupt would.
    if (key == ctrl_c) return {KeyPress::Kind::interrupted, key};
    if (key == 0 || key == 0xE0) _getch();
    return {KeyPress::Kind::key, key};
}
