// The name index: a hidden file beside a drive's list ("dir.idx" beside
// "dir.lst") from which a plain search finds the line it chooses without
// reading the whole list. It names the last name of every line once, with
// where the latest line of that last name begins in the list, latest first,
// and apart from them the top-level lines, for anchored texts.
//
// The list stays the one source of truth and the index is optional: an
// index made from another version of the list than the one that stands (a
// list compiled since, or edited by hand), one written before the list last
// changed, or one that cannot be read whole, is passed by and the list is
// scanned; and the line an index points to is read from the list and
// matched there before it is chosen.
//
// The file: a header (what is below), then the records of the last names,
// then those of the top-level lines. A record is where its line begins in
// the list, in hexadecimal digits written as the bytes 0x10 to 0x1F (which
// no search text holds, so that a probe for a text never stops in them),
// then a backslash and the name, then a line feed.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

struct NameIndexLayout {
    FileIdentity list;          // the list the index was made from
    long long names_end = 0;    // the last names' records lie from the header's end to here
    long long top_end = 0;      // the top-level lines' records from names_end to here, the file's end
    bool has_top = false;       // false when the top level was too large to be kept apart
};

// The header's size, and the layout it gives, or nullopt when the bytes
// begin no index of this version.
inline constexpr std::size_t name_index_header_size = 164;
std::optional<NameIndexLayout> read_name_index_header(std::string_view bytes);

// One record, without its line feed: the offset of its line in the list,
// and the line it stands for ("\" and the name: for a top-level line, the
// whole line), or nullopt for bytes that are no record.
struct NameIndexRecord {
    long long offset = 0;
    std::string_view line;
};
std::optional<NameIndexRecord> read_name_index_record(std::string_view record);

// When a list last changed, as its identity says: an index made from it is
// used only when written later.
inline long long last_change(const FileIdentity& list) { return list.changed > list.modified ? list.changed : list.modified; }

// Where the index of the list at list_host_path lies: beside it, with
// ".idx" in place of ".lst".
std::string name_index_path(const std::string& list_host_path);

// Writes the index of the list that stands at list_host_path, in place of
// an older one, hidden as the list is. When none can be made (the list
// cannot be read or holds a Ctrl-Z, the index would be more than half the
// list's size, or it cannot be written) an older index is removed, and the
// list is searched without one. A file of the index's name that is not an
// index is left as it is. Reads the list from its end, block_size bytes at
// a time (smaller blocks are for tests). Returns whether an index was written.
[[nodiscard]] bool index_list(const std::string& list_host_path, std::size_t block_size = 256 * 1024);
