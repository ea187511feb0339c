// What a search argument names: a drive (by the period in its second
// position, whatever its first character) and the text to search for.
#pragma once
#include <string>
#include <string_view>

struct SearchTarget {
    char drive = 0;         // the letter as typed ("d.games"), 0 for the current drive
    std::string_view text;  // what follows the drive prefix, or the whole argument
    bool bare_drive() const { return drive != 0 && text.empty(); }
};

SearchTarget parse_search_argument(std::string_view argument);

// The list a target searches as a message names it where no host path can
// be given: "\dir.lst" on the current drive, else the letter as typed and
// ":\dir.lst". The list itself is found on its drive (list_host_path).
std::string list_name(const SearchTarget& target);
