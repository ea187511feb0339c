// Reading a directory list for the lines a prepared search accepts: the
// line the search chooses (the last accepted line for a plain text, the
// first for a wildcard text), or every accepted line in the order the
// choice ranks them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "search/block_probe.h"
#include "search/search_text.h"

struct ScanOptions {
    // The list is read in blocks of this size and searched where it lies.
    // Smaller sizes (at least scan_block_minimum) are for tests, which
    // want many block edges in a short list.
    std::size_t block_size = 256 * 1024;
    ProbeInstructions instructions = ProbeInstructions::best;
    // The list's name index may give the choice instead (scan_list only).
    bool use_index = true;
    // The parts of the list scan_list reads at once, each on a thread of
    // its own; 0 for one part in each scan_part_size bytes of the list, at
    // most scan_most_parts and the processors. The choice is the same
    // whatever the number: tests set it to place the parts' edges anywhere.
    std::size_t parts = 0;
};

inline constexpr long long scan_part_size = 16LL * 1024 * 1024;
inline constexpr std::size_t scan_most_parts = 4;

// The smallest block that holds every line a search may choose with its
// line break: a longer line cannot be chosen in any case.
std::size_t scan_block_minimum();

struct ScanResult {
    enum class Kind { chosen, nothing, missing };
    Kind kind = Kind::nothing;
    std::string line;  // chosen: the directory path, in the list's form
};

// Scans the list at host_path. Lines end in CR LF or LF; a Ctrl-Z ends the
// list; a line may_be_chosen refuses (empty, longer than any path, or one
// that names no directory of its drive) is never chosen. A list that
// cannot be opened is missing. A plain text chooses the last line it
// accepts (under the preference for an exact name, the last whose last name
// is the text, where there is one). It is looked up in the list's name
// index where one stands for this very list, with the same choice.
ScanResult scan_list(const std::string& host_path, const PreparedSearch& search, ScanOptions options = {});

enum class CandidateScan {
    read,     // the list was read (whether or not any line was accepted)
    missing,  // the list could not be opened
};
// Takes one accepted line; false stops the scan.
using CandidateSink = std::function<bool(std::string_view)>;

// Hands every line of the list at host_path that the search accepts, under
// the rules of scan_list, to take, ranked as the choice ranks them: a plain
// text's last accepted line first (under the preference for an exact name,
// the lines whose last name is the text first, each kind from the last), a
// wildcard text's first accepted line first. Memory stays small whatever the list's size and whatever share of
// it is accepted.
CandidateScan for_each_candidate(const std::string& host_path, const PreparedSearch& search, const CandidateSink& take,
                                 ScanOptions options = {});
