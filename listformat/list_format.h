// The directory list's format and its name index's, in one place: what the
// compiler and the index's writer write, and what the scan and the index's
// search read back.
//
// The list: a hidden text file "dir.lst" at a drive's root naming every
// directory of the drive, one drive path a line ("\GAMES\ID"), depth first.
// The compiler ends each line with CR LF; a reader takes a line feed alone
// as a line's end too, a CR before it as part of the break, a Ctrl-Z as
// the end of the list, as it ends a text file on the systems the format
// comes from, and a UTF-8 byte order mark at its start (an editor may put
// one there) as no part of the first line.
//
// The name index: a hidden file "dir.idx" beside the list from which a
// plain search finds the line it chooses without reading the whole list. It
// holds the last names of the list's lines, each with where its line begins
// in the list, in the list's order, each name only once for its latest line
// of a stretch of the list (the names of a stretch are as many as a compile
// keeps in mind at once); and apart from them the top-level lines, for
// anchored texts. A search reads it from its end, as it would read the
// list: the first name it accepts is that of the line the scan would
// choose.
//
// The file is made of bytes alone, the same on every machine (no binary
// numbers, so no byte order, width or alignment): a header of text
// (NameIndexLayout in decimal, and its own checksum), then the records of
// the last names, then those of the top-level lines, each section cut in
// chunks. A record is where its line begins in the list, in hexadecimal
// digits written as the bytes 0x10 to 0x1F (which no search text holds, so
// that a probe for a text never stops in them), then a backslash and the
// name (a top-level record: the whole line), then a line feed. A chunk is
// a few KiB of whole records and a trailer line: '#', the records' length
// in 4 hexadecimal digits, their checksum in 16, a line feed. A checksum is
// name_index_checksum of the bytes it covers, seeded with where they end in
// the file, so that a chunk moved elsewhere fails too. A search decides a
// chunk only once its checksum holds: a changed byte anywhere it reads
// sends it to the scan.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/limits.h"

// ---- The list ---------------------------------------------------------------

// Where a drive's list lies on the drive, and the names of the list and of
// its index.
inline constexpr std::string_view list_drive_path = "\\dir.lst";
inline constexpr std::string_view list_file_name = list_drive_path.substr(1);
inline constexpr std::string_view index_file_name = "dir.idx";

// What ends each line the compiler writes.
inline constexpr std::string_view list_line_break = "\r\n";

// A line cut at its line feed, without the CR before it.
inline std::string_view without_carriage_return(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Ends a list where it stands.
inline constexpr char list_end_mark = 0x1A;

// Stands before the first line of a list an editor saved as UTF-8.
inline constexpr std::string_view list_byte_order_mark = "\xEF\xBB\xBF";

// Whether a list line (its break removed) may be chosen by any search at
// all, before it is matched: whether a jump reaches the directory it names,
// if that directory stands. It is a drive path the compiler could have
// written: it begins with a backslash, holds no NUL, is shorter than any
// path, and leads where it names (leads_where_it_names: no name in it is
// empty, "." or "..", and the host opens each as written, on Windows no
// device name, no period or blank at a name's end, no reserved character),
// so that a list written by hand or by another platform's build leads only
// where it names. kaz-shell's candidates follow the same rule.
bool may_be_chosen(std::string_view line);

// The same rule for many lines at once. Where the host opens every name as
// written, a name of a line that begins with a backslash can fail it only
// through one of names_fail_by (a NUL, or a slash: another separator) or a
// backslash followed by one of after_a_backslash_names_fail_by (an empty
// name, or "." and ".."). For a line of a run of lines that holds none of
// them (the scan looks for them a run at a time), may_be_chosen(line) is
// may_be_chosen_where_names_are_real(line).
inline constexpr bool names_fail_only_by_their_bytes = host_opens_every_name_as_named;
inline constexpr std::string_view names_fail_by{"\0/", 2};
inline constexpr std::string_view after_a_backslash_names_fail_by = "\\.";
bool may_be_chosen_where_names_are_real(std::string_view line);

// ---- The name index ---------------------------------------------------------

struct NameIndexLayout {
    FileIdentity list;          // the list the index was made from
    long long names_end = 0;    // the last names' chunks lie from the header's end to here
    long long top_end = 0;      // the top-level lines' chunks from names_end to here, the file's end
    bool has_top = false;       // false when the top level was too large to be kept apart
};

// What every version's first line begins with: a file that does not is
// someone else's, never replaced or removed.
inline constexpr std::string_view name_index_mark = "kaz name index ";

// The header's size; its text for a layout; the layout it gives, or nullopt
// when the bytes begin no intact index of this version.
inline constexpr std::size_t name_index_header_size = 185;
std::string name_index_header(const NameIndexLayout& layout);
std::optional<NameIndexLayout> read_name_index_header(std::string_view bytes);

// One record, without its line feed: the offset of its line in the list,
// and the line it stands for ("\" and the name: for a top-level line, the
// whole line).
struct NameIndexRecord {
    long long offset = 0;
    std::string_view line;
};
// An offset takes at most this many digits: 60 bits, every offset a list can have.
inline constexpr std::size_t name_index_most_digits = 15;
// Appends the record of the line at offset with its line feed.
void append_name_index_record(std::string& out, long long offset, std::string_view line);
// The record, or nullopt for bytes that are no record.
std::optional<NameIndexRecord> read_name_index_record(std::string_view record);

// A chunk's trailer, and the largest chunk a reader takes, trailer included.
inline constexpr std::size_t name_index_trailer_size = 22;
inline constexpr std::size_t name_index_largest_chunk = 12 * 1024;
// Appends the trailer of records, which end at trailer_offset in the file
// (records may be the end of out).
void append_name_index_trailer(std::string& out, std::string_view records, long long trailer_offset);
// The length of the records before a trailer (the bytes of one), or nullopt
// for bytes that are no trailer.
std::optional<std::size_t> name_index_chunk_length(std::string_view trailer);
// Whether records, which end at trailer_offset in the file, are the bytes
// the trailer there was written for.
bool name_index_chunk_intact(std::string_view records, std::string_view trailer, long long trailer_offset);

// The checksum of bytes, the same on every machine.
std::uint64_t name_index_checksum(std::string_view bytes, std::uint64_t seed);

// When a list last changed, as its identity says: an index made from it is
// used only when written later.
inline long long last_change(const FileIdentity& list) { return list.changed > list.modified ? list.changed : list.modified; }

// Where the index of the list at list_host_path lies: beside it, with
// index_file_name's extension in place of list_file_name's.
std::string name_index_path(const std::string& list_host_path);
