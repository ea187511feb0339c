// One search of one directory list, in two steps that the driver takes in
// turn: search_list scans the target's list and hands back the scan's own
// answer; jump_to_chosen proves the chosen directory still exists by
// entering it and makes the moves that take the shell there. What to do
// when the list is missing or stale, or nothing matched, is the caller's
// decision.
#pragma once
#include <optional>
#include <string>

#include "search/argument.h"
#include "search/list_scan.h"
#include "search/search_text.h"
#include "session/session.h"

// A text as the user typed it, prepared for the encoding of this system's
// names (see names_are_utf8) and the rule the environment asks for (see
// exact_names_preferred), as every search of a list prepares it.
PreparedSearch prepare_typed_search(std::string_view text);

// A search argument parsed once and handed on as it is, through every
// retry: the list it reads and its text, prepared (prepare_typed_search).
struct ParsedSearch {
    SearchTarget target;
    PreparedSearch prepared;
};

// The drive whose list a target reads: the one it names, else the current one.
int list_drive(const DriveMap& drives, const SearchTarget& target);

// The list's host path, or nothing for a drive that is not mapped.
std::optional<std::string> list_host_path(const DriveMap& drives, const SearchTarget& target);

// The scan of the target's list: the line it chose, nothing (no line
// matched), or missing (the drive is not mapped or the list cannot be opened).
ScanResult search_list(const DriveMap& drives, const ParsedSearch& search);

// What a search does once it has chosen a line: proves the directory exists
// by entering it on the target's drive, and makes the moves that take the
// shell there. Returns moved, or the outcome that ends the run when the
// sink cannot record the moves (the command file cannot be written, or its
// interpreter cannot be given the directory); nothing when the directory
// cannot be entered, which means the list is out of date.
std::optional<Outcome> jump_to_chosen(Session& session, const SearchTarget& target, const std::string& chosen);
