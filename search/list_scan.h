// Reading a directory list for the line a prepared search chooses: the last
// accepted line for a plain text, the first for a wildcard text.
#pragma once
#include <string>

#include "search/search_text.h"

struct ScanResult {
    enum class Kind { chosen, nothing, missing };
    Kind kind = Kind::nothing;
    std::string line;  // chosen: the directory path, in the list's form
};

// Scans the list at host_path. Lines end in CR LF or LF; a Ctrl-Z ends the
// list; empty lines, lines longer than any path, and lines that cannot name
// a directory (not starting with a backslash, or holding a NUL) are never
// chosen. A list that cannot be opened is missing.
ScanResult scan_list(const std::string& host_path, const PreparedSearch& search);
