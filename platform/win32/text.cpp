// Text on Windows: UTF-16 for the system's wide calls, the console's own
// code page for cmd.exe, and wide writes for the console window, which then
// shows every name whatever its code page.
#include <windows.h>

#include "platform/console.h"
#include "platform/internal.h"
#include "platform/text.h"
#include "win32.h"

namespace {

int size_of(std::string_view text) { return static_cast<int>(text.size()); }
int size_of(std::wstring_view text) { return static_cast<int>(text.size()); }

// cmd.exe reads a batch file line by line in a code page of the console.
// The real cmd.exe converts each line with the console's code page, the one
// chcp shows and changes; Wine's cmd.exe reads batch files in the OEM code
// page whatever chcp says, which is also the console's until chcp changes
// it. Without a console (output to a pipe, a detached process)
// GetConsoleOutputCP gives 0, and Wine's cmd.exe still reads in the OEM code
// page: so does this.
UINT batch_file_code_page()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
}

// The two conversions, each a call for the size and a call for the text;
// nullopt when the system refuses the text under those flags.
std::optional<std::string> narrowed(std::wstring_view wide, UINT code_page, DWORD flags)
{
    if (wide.empty()) return std::string();
    const int size = WideCharToMultiByte(code_page, flags, wide.data(), size_of(wide), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), size_of(wide), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::optional<std::wstring> widened(std::string_view bytes, UINT code_page, DWORD flags)
{
    if (bytes.empty()) return std::wstring();
    const int size = MultiByteToWideChar(code_page, flags, bytes.data(), size_of(bytes), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(code_page, flags, bytes.data(), size_of(bytes), wide.data(), size);
    return wide;
}

std::optional<std::string> in_code_page(std::wstring_view wide, UINT code_page)
{
    // No best fit: an "a" for an "ā" would name another directory.
    return narrowed(wide, code_page, code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS);
}

std::wstring from_code_page(std::string_view bytes, UINT code_page)
{
    return widened(bytes, code_page, 0).value_or(std::wstring());
}

// Text that is not valid UTF-8 (a list line written by something else) is
// shown with the replacement character rather than not at all.
std::wstring shown_wide(std::string_view utf8)
{
    if (std::optional<std::wstring> wide = to_wide(utf8)) return *wide;
    return from_code_page(utf8, CP_UTF8);
}

}  // namespace

std::optional<std::wstring> to_wide(std::string_view utf8) { return widened(utf8, CP_UTF8, MB_ERR_INVALID_CHARS); }

std::optional<std::string> to_utf8(std::wstring_view wide) { return narrowed(wide, CP_UTF8, WC_ERR_INVALID_CHARS); }

bool to_wide(const char* utf8, wchar_t* out, std::size_t out_size)
{
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, static_cast<int>(out_size));
    return size > 0;
}

namespace {

void write_to_standard(DWORD which, std::string_view text)
{
    HANDLE out = GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode;
    if (GetConsoleMode(out, &mode)) {
        std::wstring wide = shown_wide(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD done = 0;
            if (!WriteConsoleW(out, rest.data(), static_cast<DWORD>(rest.size()), &done, nullptr) || done == 0) return;
            rest.remove_prefix(done);
        }
        return;
    }
    // Redirected: in the code page cmd.exe writes its own redirected output
    // in (GetConsoleOutputCP, which is CP_ACP when it is 0), each character
    // that has no place there as the code page's default character.
    // Output that cannot be written has nobody left to tell.
    if (const std::optional<std::string> bytes = narrowed(shown_wide(text), GetConsoleOutputCP(), 0))
        static_cast<void>(write_to_handle(reinterpret_cast<std::intptr_t>(out), *bytes));
}

// The visible width of the console window, or 0 when the stream is no console.
std::size_t console_columns(DWORD which)
{
    HANDLE out = GetStdHandle(which);
    DWORD mode;
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info) || info.srWindow.Right < info.srWindow.Left) return 80;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace

StandardOutput::StandardOutput() = default;

void StandardOutput::write(std::string_view text) { write_to_standard(STD_OUTPUT_HANDLE, text); }

std::size_t StandardOutput::terminal_columns() const { return console_columns(STD_OUTPUT_HANDLE); }

void StandardError::write(std::string_view text) { write_to_standard(STD_ERROR_HANDLE, text); }

std::size_t StandardError::terminal_columns() const { return console_columns(STD_ERROR_HANDLE); }

std::optional<std::string> command_file_bytes(std::string_view line)
{
    const std::optional<std::wstring> wide = to_wide(line);
    if (!wide) return std::nullopt;
    const UINT code_page = batch_file_code_page();
    std::optional<std::string> bytes = in_code_page(*wide, code_page);
    // Every character must read back as itself: one that the code page has
    // no place for came out as its default character.
    if (!bytes || from_code_page(*bytes, code_page) != *wide) return std::nullopt;
    return bytes;
}

std::string command_file_code_page() { return std::to_string(batch_file_code_page()); }
