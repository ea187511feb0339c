// The name index: a hidden file beside a drive's list ("dir.idx" beside
// "dir.lst") from which a plain search finds the line it chooses without
// reading the whole list. It holds the last name of the list's lines, each
// with where its line begins in the list, in the list's order, each name
// only once for its latest line of a stretch of the list (the names of a
// stretch are as many as a compile keeps in mind at once); and apart from
// them the top-level lines, for anchored texts. A search reads it from its
// end, as it would read the list: the first name it accepts is that of the
// line the scan would choose.
//
// The list stays the one source of truth and the index is optional: an
// index made from another version of the list than the one that stands (a
// list compiled since, or edited by hand), one written before the list last
// changed, one of another version of this format, one that cannot be read
// whole, or one whose bytes are not those written (a checksum covers every
// part a search reads), is passed by and the list is scanned; and the line
// an index points to is read from the list and matched there before it is
// chosen.
//
// The file is made of bytes alone, the same on every machine (no binary
// numbers, so no byte order, width or alignment): a header of text lines
// (what is below, in decimal, and its own checksum), then the records of
// the last names, then those of the top-level lines, each section cut in
// chunks. A record is where its line begins in the list, in hexadecimal
// digits written as the bytes 0x10 to 0x1F (which no search text holds, so
// that a probe for a text never stops in them), then a backslash and the
// name (a top-level record: the whole line), then a line feed. A chunk is a
// few KiB of whole records and a trailer line: '#', the records' length in
// 4 hexadecimal digits, their checksum in 16, a line feed. A checksum is
// name_index_checksum of the bytes it covers, seeded with where they end in
// the file, so a chunk moved elsewhere fails too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

struct NameIndexLayout {
    FileIdentity list;          // the list the index was made from
    long long names_end = 0;    // the last names' chunks lie from the header's end to here
    long long top_end = 0;      // the top-level lines' chunks from names_end to here, the file's end
    bool has_top = false;       // false when the top level was too large to be kept apart
};

// The header's size, and the layout it gives, or nullopt when the bytes
// begin no intact index of this version.
inline constexpr std::size_t name_index_header_size = 185;
std::optional<NameIndexLayout> read_name_index_header(std::string_view bytes);

// A chunk's trailer and the largest chunk there is, trailer included.
inline constexpr std::size_t name_index_trailer_size = 22;
inline constexpr std::size_t name_index_largest_chunk = 12 * 1024;

// The length of the records before a trailer (the bytes of one), or nullopt
// for bytes that are no trailer.
std::optional<std::size_t> name_index_chunk_length(std::string_view trailer);

// Whether records, which end at trailer_offset in the file, are the bytes
// the trailer there was written for.
bool name_index_chunk_intact(std::string_view records, std::string_view trailer, long long trailer_offset);

// The checksum of bytes, the same on every machine.
std::uint64_t name_index_checksum(std::string_view bytes, std::uint64_t seed);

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

// Writes the index of a list while the list itself is written: each line is
// handed over in the list's order, and once the list stands the index is put
// beside it, in place of an older one, hidden as the list is. Its memory is
// bounded whatever the list's size. When no index can be made (a file of
// the index's name that is not an index stands there: it is left as it is;
// the index would be more than half the list's size; a write failed) none
// is written, an older index is removed, and the list is searched without
// one.
class NameIndexWriter {
public:
    explicit NameIndexWriter(const std::string& list_host_path);
    ~NameIndexWriter();
    NameIndexWriter(const NameIndexWriter&) = delete;
    NameIndexWriter& operator=(const NameIndexWriter&) = delete;

    // One line of the list, without its line break, and where it begins.
    // A line no search may choose is passed by.
    void take(long long offset, std::string_view line);

    // Writes out what is still held once every line has been handed over:
    // the larger part of the work that remains, which need not wait for the
    // list to stand. publish does it where it is not done yet.
    void end_of_lines();

    // Puts the index beside the list, which now stands with this identity
    // and holds exactly the lines handed over. Returns whether an index was
    // written.
    [[nodiscard]] bool publish(const FileIdentity& list);
    // No index is to stand for the list that stands now: an older one goes.
    void withdraw();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes the index of the list that stands at list_host_path, read from its
// start block_size bytes at a time (smaller blocks are for tests), as a
// compile writes it for the list it wrote. None is written for a list that
// cannot be read, holds a Ctrl-Z or changes while it is read, nor where
// NameIndexWriter writes none. Returns whether an index was written.
[[nodiscard]] bool index_list(const std::string& list_host_path, std::size_t block_size = 256 * 1024);
