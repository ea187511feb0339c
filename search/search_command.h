// One search of one directory list, in two steps that the driver takes in
// turn: search_list prepares the text and scans the list for the line it
// chooses; jump_to_chosen proves the chosen directory still exists by
// entering it and makes the moves that take the shell there. What to do
// when the list is missing or stale, or nothing matched, is the caller's
// decision.
#pragma once
#include <string>

#include "search/argument.h"
#include "search/search_text.h"
#include "session/session.h"

struct SearchStep {
    enum class Kind {
        moved,         // the moves are made
        nothing,       // no line matched
        missing_list,  // the list could not be opened
        stale,         // the chosen directory could not be entered
        ended,         // the run ends: the sink could not record the moves (the command
                       // file could not be written, or its interpreter cannot be given the
                       // directory)
    };
    Kind kind = Kind::nothing;
    std::string chosen;  // moved and stale: the chosen line
    Outcome end;         // ended
};

// A text as the user typed it, prepared for the encoding of this system's
// names (see names_are_utf8) and the rule the environment asks for (see
// exact_names_preferred), as every search of a list prepares it.
PreparedSearch prepare_typed_search(std::string_view text);

// The list's host path, or nothing for a drive that is not mapped.
std::optional<std::string> list_host_path(const DriveMap& drives, const SearchTarget& target);

// What search_list found in the target's list: the line it chose, nothing
// (no line matched), or no list to read (the drive is not mapped or its list
// cannot be opened).
struct ListChoice {
    enum class Kind { chosen, nothing, missing_list };
    Kind kind = Kind::nothing;
    std::string line;  // chosen
};
ListChoice search_list(const DriveMap& drives, const SearchTarget& target);

// What a search does once it has chosen a line: proves the directory exists
// by entering it on the target's drive, and makes the moves that take the
// shell there (moved, stale or ended).
SearchStep jump_to_chosen(Session& session, const SearchTarget& target, std::string chosen);
