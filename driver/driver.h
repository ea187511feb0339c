// The command driver: the entry point's work, the dispatch of each user
// argument to its handler, the search's bounded retries and the recovery
// after a search that found nothing.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "search/argument.h"
#include "session/session.h"

// The usage text, every line ended by a line break.
std::string usage_text();

enum class ArgumentKind { compile_switch, yes_switch, up, search };

// The first test that fits decides: "-m..." compiles a list, "-y..."
// answers the recompile question in advance, a leading period moves up one
// level per character, anything else is a search.
ArgumentKind classify_argument(std::string_view argument);

// Handles one user argument, which no handler changes.
Outcome process_argument(Session& session, std::string_view argument);

// A search argument, from the scan to the jump: a missing list is compiled
// first, a stale one once more, and when nothing is found the recovery may
// compile and try again, once.
Outcome search_argument(Session& session, std::string_view argument);

// Called with the search's target when its search found nothing. Returns
// nothing when the list has been compiled again and the search is to be
// tried once more; otherwise the outcome that ends the run.
std::optional<Outcome> handle_not_found(Session& session, const SearchTarget& target);

struct RunResult {
    Outcome last;        // the last argument's outcome, or the one that ended the run
    int status = 0;      // the exit status of the program
    bool failed = false; // a step failed and said so, and the run went on
};

// The whole run of the program on the arguments as main receives them (the
// program's name, the command file's path, the user's arguments), with the
// drive map (or the text of its malformed entry): the command file is cut
// back to its first line and the moves are appended to it as lines. Nothing
// is printed here but the messages of the steps; the final message of an
// ended run is left in the result.
RunResult run_program(std::span<char* const> arguments, Console& console, KeyReader& keys,
                      std::variant<DriveMap, std::string> drives);

// The user's arguments, left to right, on a session whose sink takes the
// moves, up to the first outcome that ends the run.
RunResult run_arguments(Session& session, std::span<char* const> user_arguments);

// The outcome that ends a run whose KAZ_DRIVES has a malformed entry.
Outcome invalid_drive_map(std::string_view entry);
