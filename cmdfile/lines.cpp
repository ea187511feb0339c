#include "cmdfile/lines.h"

#include "platform/drives.h"

namespace {

bool needs_quotes(std::string_view path) { return path.find_first_of(" \t&|<>^();,=!%") != std::string_view::npos; }

std::string quoted(std::string_view path)
{
    std::string text = "\"";
    for (char c : path) {
        if (c == '%') text += '%';
        text += c;
    }
    return text + '"';
}

bool acted_on_by_delayed_expansion(char c) { return c == '!' || c == '^'; }

// The CD commands, joined by &&, that reach path through wildcard names;
// empty when a pattern is not unique.
std::string wildcard_steps(std::string_view path, const PatternIsUnique& is_unique)
{
    std::string steps;
    std::string step;  // the names since the last step, wildcards in place
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('\\', at + 1);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(at + 1, end - at - 1);
        // The first step starts at the root; the others go on from the last.
        if (!step.empty() || steps.empty()) step += '\\';
        bool wild = false;
        for (char c : name) {
            wild = wild || acted_on_by_delayed_expansion(c);
            step += acted_on_by_delayed_expansion(c) ? '?' : c;
        }
        if (wild && !is_unique(std::string(path.substr(0, at + 1)) + step.substr(step.rfind('\\') + 1)))
            return std::string();
        if (wild || end == path.size()) {
            if (!steps.empty()) steps += " && ";
            steps += "CD " + quoted(step);
            step.clear();
        }
        at = end;
    }
    return steps;
}

}  // namespace

std::string drive_line(char letter) { return {'@', upper_letter(letter), ':'}; }

std::string directory_line(std::string_view path)
{
    if (!needs_quotes(path)) return "@CD " + std::string(path);
    return "@CD " + quoted(path);
}

std::string cmd_directory_line(std::string_view path, const PatternIsUnique& is_unique)
{
    if (path.find('!') == std::string_view::npos) return directory_line(path);
    std::string steps = wildcard_steps(path, is_unique);
    // EXIT /B 1 ends the moves as a failed CD would: kaz.cmd then reports no jump.
    if (steps.empty()) steps = "ECHO KAZ: couldn't enter this directory with delayed expansion on& EXIT /B 1";
    // With delayed expansion on, !COMSPEC! is the variable's value; off, it
    // is the text itself.
    return "@IF \"!COMSPEC!\"==\"%COMSPEC%\" (" + steps + ") ELSE " + directory_line(path).substr(1);
}
