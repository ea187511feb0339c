#include "cmdfile/lines.h"

#include "platform/drives.h"

namespace {

bool needs_quotes(std::string_view path) { return path.find_first_of(" \t&|<>^();,=!%") != std::string_view::npos; }

}  // namespace

std::string drive_line(char letter) { return {'@', upper_letter(letter), ':'}; }

std::string directory_line(std::string_view path)
{
    if (!needs_quotes(path)) return "@CD " + std::string(path);
    std::string line = "@CD \"";
    for (char c : path) {
        if (c == '%') line += '%';
        line += c;
    }
    return line + '"';
}
