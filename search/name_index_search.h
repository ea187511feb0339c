// A plain search's choice from the list's name index (listformat/list_format.h)
// instead of a reading of the whole list. The records are read latest line
// first, so the first record whose name the text matches names the line the
// scan would choose; that line is read from the list and decided there as
// the scan decides it.
#pragma once
#include <optional>
#include <string>

#include "search/list_scan.h"
#include "search/search_text.h"

// The choice scan_list makes, from the index beside the list at
// list_host_path, or nullopt where the index cannot give it and the list is
// to be scanned: a wildcard text or one holding a backslash (its match may
// begin in an earlier name), no index, an index made from another version
// of the list or one that cannot be read whole, or a line that does not
// hold what its record says.
std::optional<ScanResult> choose_by_name_index(const std::string& list_host_path, const PreparedSearch& search);
