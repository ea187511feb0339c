// Sizes and characters that the platform fixes for the whole program.
#pragma once
#include <cstddef>
#include <string_view>

#if defined(_WIN32)
// The classic Windows path limit, which Windows counts in UTF-16 units.
inline constexpr std::size_t kaz_path_units = 260;
// The program holds every path in UTF-8: at most three bytes for a unit
// (four for a pair of them).
inline constexpr std::size_t kaz_path_size = 3 * kaz_path_units;
inline constexpr bool path_units_are_utf16 = true;
inline constexpr char host_separator = '\\';
// cmd.exe's CD cannot be given a double quote inside a quoted path.
inline constexpr std::string_view names_a_list_cannot_carry = "\n\r\x1A\"";
// The command file is a batch file that cmd.exe runs.
inline constexpr bool command_file_is_a_batch_file = true;
// A read-only file cannot be replaced: the old list is made normal first.
inline constexpr bool replacing_needs_normal_attributes = true;
// Some names open another directory or a device (host_opens_as_named).
inline constexpr bool host_opens_every_name_as_named = false;
#else
// The host's PATH_MAX, which counts bytes.
inline constexpr std::size_t kaz_path_size = 4096;
inline constexpr std::size_t kaz_path_units = kaz_path_size;
inline constexpr bool path_units_are_utf16 = false;
inline constexpr char host_separator = '/';
// A backslash would read back as two names.
inline constexpr std::string_view names_a_list_cannot_carry = "\n\r\x1A\\";
// The command file is read by kaz-shell.
inline constexpr bool command_file_is_a_batch_file = false;
// Hiding is a line of the folder's .hidden, which a rename leaves as it is.
inline constexpr bool replacing_needs_normal_attributes = false;
// Every name is its own (host_opens_as_named).
inline constexpr bool host_opens_every_name_as_named = true;
#endif
// kaz_path_size is the size of every buffer that holds a path, a list line
// or the command file's path, terminator included; kaz_path_units is the
// host's own limit on a path, terminator included, in the units it counts.

// The length of a UTF-8 text in the units the host counts a path in: UTF-16
// units on Windows (a character beyond U+FFFF takes two), bytes elsewhere.
constexpr std::size_t path_units(std::string_view utf8)
{
    if constexpr (!path_units_are_utf16) return utf8.size();
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Whether a text, with a terminator, fits both the host's limit and the
// buffers (text that is not UTF-8 can hold more bytes than its units say).
constexpr bool fits_a_path(std::string_view text)
{
    return text.size() < kaz_path_size && path_units(text) < kaz_path_units;
}
