// Writing the name index beside a drive's list (its format:
// listformat/list_format.h), from which a plain search finds the line it
// chooses without reading the whole list.
//
// The list stays the one source of truth and the index is optional: an
// index made from another version of the list than the one that stands (a
// list compiled since, or edited by hand), one written before the list last
// changed, or one that cannot be read whole, is passed by and the list is
// scanned; and the line an index points to is read from the list and
// matched there before it is chosen.
#pragma once
#include <cstddef>
#include <string>

// Writes the index of the list that stands at list_host_path, in place of
// an older one, hidden as the list is. When none can be made (the list
// cannot be read or holds a Ctrl-Z, the index would be more than half the
// list's size, or it cannot be written) an older index is removed, and the
// list is searched without one. A file of the index's name that is not an
// index is left as it is. Reads the list from its end, block_size bytes at
// a time (smaller blocks are for tests). Returns whether an index was written.
[[nodiscard]] bool index_list(const std::string& list_host_path, std::size_t block_size = 256 * 1024);
