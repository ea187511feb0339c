// Whether one list line (without its line break) is accepted by a prepared
// search. Pure functions of their arguments.
#pragma once
#include <string>
#include <string_view>

#include "search/search_text.h"

// Plain mode: the folded text occurs where the match reaches past the
// line's last backslash, into its last name; anchored, a match after the
// first position must begin inside the top-level name.
bool plain_line_matches(std::string_view line, const PreparedSearch& search);

// Wildcard mode: the pieces occur in order, each at its leftmost place
// after the previous one, across backslashes; anchored, the first piece must
// begin inside the top-level name.
bool wildcard_line_matches(std::string_view line, const PreparedSearch& search);

// Either mode, as the search asks. Under Unicode folding the line is folded
// into scratch first and the rules read the folded line: folding never makes
// or takes a backslash, so its names stay where they were.
bool line_matches(std::string_view line, const PreparedSearch& search, std::string& scratch);

// Whether the line's last name is the search's text, folded as the matcher
// folds, for a plain text that names no more than one name: under the
// preference for an exact name, such a line it accepts comes first.
bool last_name_is_text(std::string_view line, const PreparedSearch& search, std::string& scratch);

inline bool line_matches(std::string_view line, const PreparedSearch& search)
{
    std::string scratch;
    return line_matches(line, search, scratch);
}
