// Sizes and characters that the platform fixes for the whole program.
#pragma once
#include <cstddef>
#include <string_view>

#if defined(_WIN32)
// The classic Windows path limit.
inline constexpr std::size_t kaz_path_size = 260;
inline constexpr char host_separator = '\\';
// cmd.exe's CD cannot be given a double quote inside a quoted path.
inline constexpr std::string_view names_a_list_cannot_carry = "\n\r\x1A\"";
#else
// The host's PATH_MAX.
inline constexpr std::size_t kaz_path_size = 4096;
inline constexpr char host_separator = '/';
// A backslash would read back as two names.
inline constexpr std::string_view names_a_list_cannot_carry = "\n\r\x1A\\";
#endif
// kaz_path_size is the size of every buffer that holds a path, a list line
// or the command file's path, terminator included.
