// The compiler of a drive's directory list (its format:
// listformat/list_format.h): every directory of the drive, one path a line
// ("\GAMES\ID"), depth first.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fatal.h"
#include "platform/files.h"
#include "session/session.h"

class DirectorySource;
class DriveMap;
class IndexFeed;
class NameIndexWriter;

// Compiles the list of the current drive (drive 0) or of the drive with the
// given letter, either case, printing what it does. Sets compiled_flag. The
// old list is replaced only by a complete new one, and the current drive is
// the same afterwards. Returns ended for an unusable drive, done otherwise
// (after a message, with session.failed set, when the list could not be
// written).
Outcome compile_list(Session& session, char drive);

// Lines written to a new list through one large buffer, each buffer full
// handed to write: the new list's TempFile, or in the tests a string. With a
// name index, each buffer written is handed to a thread that takes its lines
// into the index while the walk goes on (on this thread where none can be
// started). A failed write is remembered, so that a list with a hole never
// replaces the old one.
class ListWriter {
public:
    using Write = std::function<bool(std::string_view bytes)>;
    explicit ListWriter(TempFile& file, NameIndexWriter* index = nullptr);
    explicit ListWriter(Write write, NameIndexWriter* index = nullptr);
    ~ListWriter();
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;
    void write_line(std::string_view path);
    // Writes what is buffered; false when any write failed.
    [[nodiscard]] bool flush();
    // After the last flush: the index has every line, and has written out
    // what it held (NameIndexWriter::end_of_lines), on its thread while
    // the caller goes on; finish_index waits for that.
    void end_index();
    void finish_index();

private:
    Write write_;
    bool failed_ = false;
    std::unique_ptr<IndexFeed> feed_;
    CheckedBuffer buffers_[2];
    int current_ = 0;        // the buffer being filled
    std::size_t length_ = 0;
    long long written_ = 0;  // bytes before the buffer's
};

// The path every level of the walk shares: a drive path without a trailing
// backslash, "" for the root.
class PathBuffer {
public:
    PathBuffer();
    std::string_view view() const { return {buffer_.data(), length_}; }
    std::size_t length() const { return length_; }
    // False, with the path unchanged, when "\name" does not fit.
    [[nodiscard]] bool push(std::string_view name);
    // Whether "\name" fits after path, by the host's count and the buffer's,
    // and, below a drive root root_units long, as a host path the host can
    // take: a line that fits but names a directory that cannot be entered
    // would be chosen and never reached.
    static bool fits(std::string_view path, std::string_view name, std::size_t root_units = 0);
    void cut(std::size_t length) { length_ = length; }

private:
    CheckedBuffer buffer_;
    std::size_t length_ = 0;
};

// The first directory a walk leaves out, which its message names; the
// rest it only counts.
struct FirstLeftOut {
    enum class Why { none, name, path_too_long, hidden_names_unknown };
    Why why = Why::none;
    // The drive path of the directory it is in, and its name; for
    // hidden_names_unknown, the directory whose .hidden cannot be read and
    // no name, and count its subdirectories, all left out.
    std::string folder;
    std::string name;
    int count = 0;
};

// Told of a walk's progress as it enters each directory, on the walk's own
// thread: how many lines it has written, and the drive path it has entered.
class WalkProgress {
public:
    virtual ~WalkProgress() = default;
    virtual void entered(std::size_t lines, std::string_view path) = 0;
};

// What a walk reports besides the lines and how many it left out.
struct WalkReport {
    FirstLeftOut first_left_out;
    WalkProgress* progress = nullptr;
};

// Writes one line per directory below the directory in path (the root for
// an empty path), depth first: each directory before its subdirectories,
// these in the order the file system gives them. Names beginning with a
// period are left out with their subtrees. A directory that cannot be read
// is listed but not walked. Returns how many directories were left out:
// names a line cannot carry, paths too long for a line, and subdirectories
// of a directory whose .hidden cannot be read; the first of them goes to
// report, when given. path holds the same text on return. The walk's depth
// costs neither stack nor descriptors. The directories are read from
// source (dirlist/walk.h).
int walk_directories(DirectorySource& source, ListWriter& writer, PathBuffer& path, WalkReport* report = nullptr);

// The same walk of a whole drive, with threads threads reading directories
// (1: this thread alone). The list is the same byte for byte whatever the
// number, and so is the report.
int walk_drive(const DriveMap& drives, int drive, ListWriter& writer, std::size_t threads,
               WalkReport* report = nullptr);

// How many threads a walk uses: KAZ_THREADS when it is a number from 1 to
// 64, else one per processor, at most 8; never more than the open-file limit
// allows.
std::size_t walk_threads();

// True when a name can stand in a list line: it must not hold a line break,
// Ctrl-Z or a character the platform's lines cannot carry, and the host
// must open it as written (host_opens_as_named), so that its line leads
// where it names.
bool name_fits_list(std::string_view name);
