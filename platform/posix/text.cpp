// Text on POSIX: the terminal, the command file and the lists all take
// UTF-8 bytes as they are.
#include <cstdio>
#include <unistd.h>
#include <sys/ioctl.h>

#include "platform/console.h"
#include "platform/text.h"

namespace {

std::size_t terminal_columns_of(int fd)
{
    if (!isatty(fd)) return 0;
    struct winsize size {};
    // A terminal that does not know its width (a serial line) is taken as the usual 80.
    return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

StandardOutput::StandardOutput() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void StandardOutput::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::size_t StandardOutput::terminal_columns() const { return terminal_columns_of(STDOUT_FILENO); }

void StandardError::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::size_t StandardError::terminal_columns() const { return terminal_columns_of(STDERR_FILENO); }

std::optional<std::string> command_file_bytes(std::string_view line) { return std::string(line); }

std::string command_file_code_page() { return "UTF-8"; }
