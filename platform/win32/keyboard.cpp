// Single keys from the console, read as input events: nothing is echoed,
// and a key is the first key pressed that is not a modifier alone.
//
// Ctrl-C stays the system's: with processed input on, the console does not
// put it in the input buffer but sends CTRL_C_EVENT to every process
// attached to the console (cmd.exe too, which then asks whether to end the
// batch job), and the default handler ends this process with
// STATUS_CONTROL_C_EXIT after ours has removed the temporary files and
// restored the input mode (process.cpp). That is how a console program ends
// at Ctrl-C, and it leaves nothing on the screen of its own.
#include <windows.h>

#include "platform/keyboard.h"
#include "win32.h"

namespace {

constexpr int ctrl_c = 3;

// The input mode to restore; file-scope because the console event's thread
// restores it when Ctrl-C ends the process in the middle of a read.
HANDLE held_input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;
volatile LONG mode_changed = 0;

HANDLE open_console_input()
{
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return input;
    DWORD mode;
    if (!GetConsoleMode(input, &mode)) {
        CloseHandle(input);
        return INVALID_HANDLE_VALUE;
    }
    return input;
}

// Processed input keeps Ctrl-C a signal; without line input, echo and mouse
// or window events, only keys arrive.
void enter_key_mode(HANDLE input)
{
    if (!GetConsoleMode(input, &saved_mode)) return;
    held_input = input;
    InterlockedExchange(&mode_changed, 1);
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
}

void leave_key_mode()
{
    restore_console_input();
    held_input = INVALID_HANDLE_VALUE;
}

bool is_modifier_alone(WORD key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

// The next key press; false when the console cannot be read.
bool next_key(HANDLE input, KEY_EVENT_RECORD& key)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0) return false;
        if (record.EventType != KEY_EVENT) continue;
        key = record.Event.KeyEvent;
        if (key.bKeyDown && !is_modifier_alone(key.wVirtualKeyCode)) return true;
    }
}

}  // namespace

void restore_console_input()
{
    if (InterlockedExchange(&mode_changed, 0) && held_input != INVALID_HANDLE_VALUE)
        SetConsoleMode(held_input, saved_mode);
}

TerminalKeys::~TerminalKeys() = default;

void TerminalKeys::discard_waiting_keys()
{
    HANDLE input = open_console_input();
    if (input == INVALID_HANDLE_VALUE) return;
    FlushConsoleInputBuffer(input);
    CloseHandle(input);
}

KeyPress TerminalKeys::read_key()
{
    HANDLE input = open_console_input();
    if (input == INVALID_HANDLE_VALUE) return {KeyPress::Kind::key, 'N'};
    enter_key_mode(input);
    KEY_EVENT_RECORD key{};
    const bool read = next_key(input, key);
    leave_key_mode();
    CloseHandle(input);
    if (!read) return {KeyPress::Kind::key, 'N'};
    const wchar_t character = key.uChar.UnicodeChar;
    // Ctrl-C reaches the buffer only where processed input could not be set.
    if (character == ctrl_c) return {KeyPress::Kind::interrupted, ctrl_c};
    // A key without a character (an arrow) or beyond Latin-1 is a key all
    // the same: it is no "n", so it means yes.
    return {KeyPress::Kind::key, character < 256 ? static_cast<int>(character) : 0};
}
