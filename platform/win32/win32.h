// What the files of the Windows backend share among themselves. Inside the
// program every text is UTF-8; the system's wide calls take UTF-16, so every
// path crosses here on its way in and out, and no name is ever squeezed
// through the ANSI code page.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-16 of a UTF-8 text; nullopt when the text is not valid UTF-8.
std::optional<std::wstring> to_wide(std::string_view utf8);

// UTF-8 of a UTF-16 text; nullopt when it holds a lone surrogate, which a
// Windows name may and UTF-8 cannot.
std::optional<std::string> to_utf8(std::wstring_view wide);

// UTF-16 of a NUL-terminated UTF-8 path into a fixed buffer, with no heap:
// for the console event's thread, which may run while the main thread holds
// the heap's lock. False when it does not fit or is not valid UTF-8.
bool to_wide(const char* utf8, wchar_t* out, std::size_t out_size);

// The entries "." and "..", which a directory search returns besides the
// directory's own names.
inline bool is_dot_or_dot_dot(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Restores the console input mode if the key reader changed it; safe on the
// console event's thread.
void restore_console_input();
