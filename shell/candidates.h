// Every directory of a list that a search accepts, in the order the tool
// ranks them: the first is the one a jump chooses. This header is the one
// door kaz-shell's list, picker and completion go through, so the reading
// behind it can be replaced by the search module's own without touching them.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "search/search_text.h"

enum class CandidateList {
    read,     // the list was read (whether or not any line was accepted)
    missing,  // the list cannot be opened
};

// Hands each accepted line of the list at list_host_path (a drive path in
// the list's form, "\A\B") to take, best first, until take returns false.
// Plain texts rank the last accepted line first (reverse list order),
// wildcard texts the first (list order). Memory stays small whatever the
// list's size and whatever share of it is accepted.
CandidateList for_each_candidate(const std::string& list_host_path, const PreparedSearch& search,
                                 const std::function<bool(std::string_view)>& take);
