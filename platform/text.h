// Text where it leaves the program for a reader that has its own idea of
// characters: the command interpreter that runs the command file. Inside
// the program every text is UTF-8, and so is every directory list.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The bytes of a command file line in the code page its interpreter reads
// it in, or nullopt when a character of the line has no place there (the
// line would name another directory, or none). On POSIX the line as it is.
std::optional<std::string> command_file_bytes(std::string_view line);

// That code page's name, for a message: "437", "65001"; "UTF-8" on POSIX.
std::string command_file_code_page();
