// Sizes and characters that the platform fixes for the whole program.
#pragma once
#include <cstddef>
#include <string_view>

#if defined(_WIN32)
// The classic Windows path limit, counted in the bytes of UTF-8 that the
// program holds every path in: a name beyond ASCII takes two to four of them
// for each character.
inline constexpr std::size_t kaz_path_size = 260;
inline constexpr char host_separator = '\\';
// cmd.exe's CD cannot be given a double quote inside a quoted path.
inline constexpr std::string_view names_a_list_cannot_carry = "\n\r\x1A\"";
// The command file is a batch file that cmd.exe runs.
inline constexpr bool command_file_is_a_batch_file = true;
#else
// The host's PATH_MAX.
inline constexpr std::size_t kaz_path_size = 4096;
inline constexpr char host_separator = '/';
// A backslash would read back as two names.
inline constexpr std::string_view names_a_list_cannot_carry = "\n\r\x1A\\";
// The command file is read by kaz-shell.
inline constexpr bool command_file_is_a_batch_file = false;
#endif
// kaz_path_size is the size of every buffer that holds a path, a list line
// or the command file's path, terminator included.
