// Writing the name index beside a drive's list (its format:
// listformat/list_format.h), from which a plain search finds the line it
// chooses without reading the whole list.
//
// The list stays the one source of truth and the index is optional: an
// index made from another version of the list than the one that stands (a
// list compiled since, or edited by hand), one written before the list last
// changed, one of another version of the format, one that cannot be read
// whole, or one whose bytes are not those written (its checksums), is
// passed by and the list is scanned; and the line an index points to is
// read from the list and matched there before it is chosen.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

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
    // The same for a line the compile wrote, which a search may choose
    // (name_fits_list): it is not looked at again, which at depth costs a
    // pass over every name of a long line. Were it one the search refuses,
    // the search would find its line not what it chooses, and scan.
    void take_written(long long offset, std::string_view line);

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
