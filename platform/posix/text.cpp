// Text on POSIX: the terminal, the command file and the lists all take
// UTF-8 bytes as they are.
#include <cstdio>

#include "platform/console.h"
#include "platform/text.h"

StandardOutput::StandardOutput() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void StandardOutput::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::optional<std::string> command_file_bytes(std::string_view line) { return std::string(line); }

std::string command_file_code_page() { return "UTF-8"; }
