#include <string>

#include "cmdfile/cmdfile.h"
#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "platform/files.h"
#include "platform/limits.h"

std::string usage_text()
{
    // KAZ_VERSION is project()'s, from CMakeLists.txt.
    return "\n"
           "KAZ v" KAZ_VERSION "\n"
           "\n"
           "Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]\n"
           "Examples: kaz ..., kaz games, kaz -m, kaz -y c./os2.sys\n"
           "<Switches>\n"
           "  y: answer 'yes' to prompts\n"
           "  m: compile directory list\n"
           "     m<drive>: compile list for drive <drive>\n"
           "<Notes>\n"
           "  - you may use '/' in place of '\\'\n"
           "      i.e. kaz /games/id/doom\n"
           "  - the period ('.') is a wildcard much like '*' in UNIX\n"
           "      i.e. kaz games.doom\n"
           "  - prefix '/' or '\\' means 'match beginning at root'\n";
}

ArgumentKind classify_argument(std::string_view argument)
{
    if (argument.starts_with("-m")) return ArgumentKind::compile_switch;
    if (argument.starts_with("-y")) return ArgumentKind::yes_switch;
    if (argument.starts_with('.')) return ArgumentKind::up;
    return ArgumentKind::search;
}

Outcome process_argument(Session& session, std::string_view argument)
{
    switch (classify_argument(argument)) {
    case ArgumentKind::compile_switch:
        // "-m" alone is the current drive; else the third character is the letter.
        return compile_list(session, argument.size() > 2 ? argument[2] : 0);
    case ArgumentKind::yes_switch:
        session.yes_flag = true;
        return Outcome::done();
    case ArgumentKind::up:
        // The characters are counted, not examined: ".x" is two levels too.
        for (std::size_t i = 0; i < argument.size(); ++i)
            if (auto end = session.moves.make(Move::up())) return *end;
        return Outcome::done();
    case ArgumentKind::search:
        break;
    }
    return search_argument(session, argument);
}

namespace {

constexpr const char* not_started_by_a_command_file =
    "KAZ: kaz is started by its shell function or command file, which passes its own path first\n";

// The command file's path as the host path it always is, made absolute now:
// the run's later appends must reach the same file wherever they happen.
std::variant<CommandFile, Outcome> command_file_of(std::string_view given)
{
    if (!fits_a_path(given)) return Outcome::ended("KAZ: .CMD file path is too long\n");
    std::optional<std::string> absolute = absolute_host_path(given);
    if (!absolute || !fits_a_path(*absolute))
        return Outcome::ended(formatted("KAZ: couldn't open .CMD file '%s'\n", controls_escaped(given).c_str()));
    return CommandFile{std::move(*absolute)};
}

int status_of(const Outcome& last) { return last.kind == Outcome::Kind::moved ? 1 : 0; }

}  // namespace

Outcome invalid_drive_map(std::string_view entry)
{
    return Outcome::ended(
        formatted("KAZ: invalid drive map entry '%s' in KAZ_DRIVES\n", controls_escaped(entry).c_str()));
}

RunResult run_arguments(Session& session, std::span<char* const> user_arguments)
{
    Outcome last;
    for (char* argument : user_arguments) {
        last = process_argument(session, argument);
        if (last.ends_run()) break;
    }
    return {last, status_of(last), session.failed};
}

RunResult run_program(std::span<char* const> arguments, Console& console, KeyReader& keys,
                      std::variant<DriveMap, std::string> drives)
{
    if (arguments.size() < 2) return {Outcome::ended(usage_text() + not_started_by_a_command_file)};
    if (arguments.size() == 2) return {Outcome::ended(usage_text())};
    if (auto* bad = std::get_if<std::string>(&drives)) return {invalid_drive_map(*bad)};
    std::variant<CommandFile, Outcome> file = command_file_of(arguments[1]);
    if (auto* refused = std::get_if<Outcome>(&file)) return {std::move(*refused)};
    if (auto end = reset_command_file(std::get<CommandFile>(file))) return {std::move(*end)};

    DriveMap& map = std::get<DriveMap>(drives);
    CommandFileLines lines(std::move(std::get<CommandFile>(file)), map);
    Session session{console, keys, map, lines};
    return run_arguments(session, arguments.subspan(2));
}
