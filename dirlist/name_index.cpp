#include "dirlist/name_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "listformat/list_format.h"
#include "platform/attributes.h"
#include "platform/fatal.h"
#include "platform/byte_search.h"
#include "platform/limits.h"

namespace {

// A chunk is closed before a record that would take it past this; a record
// longer on its own makes a chunk of one.
constexpr std::size_t chunk_target = 4 * 1024;
constexpr std::size_t longest_record = name_index_most_digits + kaz_path_size + 1;
static_assert(std::max(chunk_target, longest_record) + name_index_trailer_size <= name_index_largest_chunk);

// The longest line a compile hands out whole: a longer one is never chosen.
constexpr std::size_t longest_line = kaz_path_size + 1;
// Bounds on what a compile holds while it writes the index.
constexpr std::size_t name_bytes = 1024 * 1024;
constexpr std::size_t top_section_limit = 1024 * 1024;
constexpr std::size_t write_buffer_size = 64 * 1024;

// ---- Chunks -------------------------------------------------------------

// The records of one section, cut in chunks as they come. records holds
// whole chunks and the records of the chunk still open, which begins at
// chunk_begin; the section begins in the file at file_begin.
class Chunks {
public:
    explicit Chunks(long long file_begin) : at_(file_begin) {}

    void add(std::string& records, long long offset, std::string_view line)
    {
        const std::size_t open = records.size() - chunk_begin_;
        if (open > 0 && open + name_index_most_digits + line.size() + 1 > chunk_target) close(records);
        append_name_index_record(records, offset, line);
    }

    // Ends the open chunk, if any, with its trailer.
    void close(std::string& records)
    {
        const std::size_t length = records.size() - chunk_begin_;
        if (length == 0) return;
        at_ += static_cast<long long>(length);  // where the trailer lies
        append_name_index_trailer(records, std::string_view(records).substr(chunk_begin_), at_);
        at_ += static_cast<long long>(name_index_trailer_size);
        chunk_begin_ = records.size();
    }

    // The chunks closed so far have been written out of records.
    void written(std::size_t count) { chunk_begin_ -= count; }
    std::size_t closed_bytes() const { return chunk_begin_; }
    long long file_end() const { return at_; }

private:
    long long at_;  // where in the file the open chunk begins
    std::size_t chunk_begin_ = 0;
};

// ---- The names of a stretch of the list ---------------------------------

// The last names of the latest stretch of the list, each with its latest
// line, in the order those lines come: a name met again moves to the end.
// Its memory is bounded: full, it hands its names out in that order and
// forgets them all, and a name met again after that is written again, for a
// later line, which a search reading from the end reaches first.
class RecentNames {
public:
    // The entries are used in turn from the first: memory that no name has
    // reached yet is never touched.
    RecentNames() : slots_(slot_count, 0), entries_(new Entry[most_names + 1]) { names_.reserve(name_bytes); }

    // The name now stands for the line at offset. A new name that finds the
    // set full first has every name handed out (each(hand_out)) and
    // forgotten.
    template <typename HandOut>
    void take(long long offset, std::string_view name, HandOut hand_out)
    {
        // The index's own checksum, which is quick on a short name, serves as the hash.
        const std::uint64_t hash = name_index_checksum(name, 0);
        const auto tag = static_cast<std::uint32_t>(hash >> 48) << 16;
        for (std::size_t slot = hash & (slot_count - 1);; slot = (slot + 1) & (slot_count - 1)) {
            const std::uint32_t held = slots_[slot];
            if (held == 0) {
                if (full_for(name.size())) {
                    each(hand_out);
                    forget();
                    return take(offset, name, hand_out);
                }
                const auto id = static_cast<std::uint16_t>(++count_);
                slots_[slot] = tag | id;
                Entry& entry = entries_[id];
                entry.offset = offset;
                entry.at = static_cast<std::uint32_t>(names_.size());
                entry.length = static_cast<std::uint16_t>(name.size());
                names_.append(name);
                append(id);
                return;
            }
            if ((held & 0xFFFF0000u) != tag) continue;
            const auto id = static_cast<std::uint16_t>(held & 0xFFFF);
            Entry& entry = entries_[id];
            if (std::string_view(names_.data() + entry.at, entry.length) != name) continue;
            entry.offset = offset;
            if (id != last_) {
                unlink(id);
                append(id);
            }
            return;
        }
    }

    // Hands out every name with its line's offset, earliest line first.
    template <typename HandOut>
    void each(HandOut hand_out) const
    {
        for (std::uint16_t id = first_; id != 0; id = entries_[id].next)
            hand_out(entries_[id].offset, std::string_view(names_.data() + entries_[id].at, entries_[id].length));
    }

private:
    static constexpr std::size_t slot_count = 128 * 1024;  // at most half of them taken
    static constexpr std::size_t most_names = 0xFFFF;      // an entry's number fits beside its tag in a slot

    bool full_for(std::size_t length) const { return count_ == most_names || names_.size() + length > name_bytes; }

    struct Entry {
        long long offset;
        std::uint32_t at;  // where the name lies in names_
        std::uint16_t length;
        std::uint16_t previous, next;  // the entries of the lines before and after: 0 for none
    };

    void append(std::uint16_t id)
    {
        entries_[id].previous = last_;
        entries_[id].next = 0;
        if (last_ != 0) entries_[last_].next = id;
        else first_ = id;
        last_ = id;
    }

    void unlink(std::uint16_t id)
    {
        const Entry& entry = entries_[id];
        if (entry.previous != 0) entries_[entry.previous].next = entry.next;
        else first_ = entry.next;
        if (entry.next != 0) entries_[entry.next].previous = entry.previous;
        else last_ = entry.previous;
    }

    void forget()
    {
        std::fill(slots_.begin(), slots_.end(), 0);
        names_.clear();
        count_ = 0;
        first_ = last_ = 0;
    }

    std::vector<std::uint32_t> slots_;  // 0: empty; else a tag of the name's hash, and its entry's number
    std::unique_ptr<Entry[]> entries_;  // numbered from 1
    std::string names_;
    std::size_t count_ = 0;
    std::uint16_t first_ = 0, last_ = 0;
};

// A file of the index's name may be replaced or removed: it is missing, or
// an index.
bool ours_or_missing(const std::string& index_path)
{
    if (get_file_attributes(index_path) == -1) return true;
    std::optional<File> file = File::open(index_path, File::Access::read);
    if (!file) return false;
    std::array<char, name_index_mark.size()> start{};
    const std::optional<std::size_t> got = file->read_fully_at(0, start);
    return got && *got == start.size() && std::string_view(start.data(), start.size()) == name_index_mark;
}

// A list written again in place, to the same size, within the same tick of
// the file system's clock as the list the index was made from, would have
// the same identity: an index is only used when it was written after the
// list last changed (name_index_search.cpp). Its first byte is written
// again, the same, until its time says so; a clock that does not move in a
// tenth of a second leaves no index.
bool written_after(const std::string& index_path, const FileIdentity& list)
{
    std::optional<File> index = File::open(index_path, File::Access::read_write);
    for (int attempt = 0; index && attempt < 100; ++attempt) {
        const std::optional<FileIdentity> own = index->identity();
        if (!own) return false;
        if (own->modified > last_change(list)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!index->seek(0) || !index->write(name_index_mark.substr(0, 1))) return false;
    }
    return false;
}

}  // namespace

// ---- The writer ------------------------------------------------------------

struct NameIndexWriter::State {
    explicit State(const std::string& list)
        : index_path(name_index_path(list)),
          ours(ours_or_missing(index_path)),
          file(ours ? TempFile::create_beside(index_path) : std::nullopt)
    {
        // The header's room comes first.
        if (file && !file->write(std::string(name_index_header_size, '\n'))) file.reset();
        buffer.reserve(write_buffer_size + chunk_target + name_index_trailer_size);
    }

    void add(Chunks& chunks, long long offset, std::string_view line)
    {
        chunks.add(buffer, offset, line);
        if (chunks.closed_bytes() >= write_buffer_size) write_closed(chunks);
    }

    void add_name(long long offset, std::string_view name)
    {
        name_line.assign(1, '\\').append(name);
        add(name_chunks, offset, name_line);
    }

    // Writes the chunks closed so far. A failed write stays failed in the
    // file: publish finds it.
    void write_closed(Chunks& chunks)
    {
        const std::size_t count = chunks.closed_bytes();
        static_cast<void>(file->write(std::string_view(buffer).substr(0, count)));
        buffer.erase(0, count);
        chunks.written(count);
    }

    // One line that a search may choose, and its last name.
    void take(long long offset, std::string_view line, std::string_view name)
    {
        if (!file || ended) return;
        names->take(offset, name, [&](long long earlier, std::string_view named) { add_name(earlier, named); });
        if (name.data() == line.data() + 1 && has_top) {
            append_name_index_record(top, offset, line);
            if (top.size() > top_section_limit) {
                has_top = false;
                top.clear();
                top.shrink_to_fit();
            }
        }
    }

    // Removes an older index, which stands for another list, and writes none.
    bool give_up()
    {
        file.reset();
        if (ours) remove_file(index_path);
        return false;
    }

    std::string index_path;
    bool ours;
    std::optional<TempFile> file;
    std::unique_ptr<RecentNames> names = file ? std::make_unique<RecentNames>() : nullptr;
    std::string buffer;  // chunks not written yet
    std::string name_line;
    Chunks name_chunks{static_cast<long long>(name_index_header_size)};
    std::string top;  // the top-level records, in memory until the names are written
    bool has_top = true;
    bool ended = false;  // every line was handed over, and the records are written
    long long names_end = 0, top_end = 0;
};

NameIndexWriter::NameIndexWriter(const std::string& list_host_path) : state_(std::make_unique<State>(list_host_path)) {}

NameIndexWriter::~NameIndexWriter() = default;

void NameIndexWriter::take(long long offset, std::string_view line)
{
    if (may_be_chosen(line)) take_written(offset, line);
}

void NameIndexWriter::take_written(long long offset, std::string_view line)
{
    const std::size_t last = static_cast<std::size_t>(find_last_char(line.data(), line.size(), '\\') - line.data());
    const std::string_view name = line.substr(last + 1);
    state_->take(offset, line, name);
}

void NameIndexWriter::withdraw() { static_cast<void>(state_->give_up()); }

void NameIndexWriter::end_of_lines()
{
    State& s = *state_;
    if (!s.file || s.ended) return;
    s.ended = true;
    s.names->each([&](long long offset, std::string_view name) { s.add_name(offset, name); });
    s.name_chunks.close(s.buffer);
    s.write_closed(s.name_chunks);
    s.names_end = s.top_end = s.name_chunks.file_end();
    if (!s.has_top) return;
    Chunks top_chunks(s.names_end);
    for (std::string_view rest = s.top; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::optional<NameIndexRecord> record = read_name_index_record(rest.substr(0, end));
        s.add(top_chunks, record->offset, record->line);
        rest.remove_prefix(end + 1);
    }
    top_chunks.close(s.buffer);
    s.write_closed(top_chunks);
    s.top_end = top_chunks.file_end();
}

bool NameIndexWriter::publish(const FileIdentity& list)
{
    State& s = *state_;
    end_of_lines();
    if (!s.file) return s.give_up();
    NameIndexLayout layout;
    layout.list = list;
    layout.names_end = s.names_end;
    layout.top_end = s.top_end;
    layout.has_top = s.has_top;
    if (layout.top_end > list.size / 2 || !s.file->write_at(0, name_index_header(layout))) return s.give_up();
    // Hidden as the list is; whether the drive's .hidden can be written the
    // list's own hiding has just said.
    if constexpr (replacing_needs_normal_attributes) static_cast<void>(set_file_attributes(s.index_path, file_normal));
    const bool published = s.file->publish(s.index_path);
    s.file.reset();
    if (!published || !written_after(s.index_path, list)) return s.give_up();
    static_cast<void>(set_file_attributes(s.index_path, file_hidden));
    return true;
}

// ---- The index of a list that stands ---------------------------------------

bool index_list(const std::string& list_host_path, std::size_t block_size)
{
    NameIndexWriter index(list_host_path);
    FileIdentity before;
    std::optional<File> list = File::open(list_host_path, File::Access::read, &before);
    block_size = std::max(block_size, longest_line);
    // The lines as the scan splits them: a line feed ends a line (a last line
    // may lack one), a UTF-8 byte order mark at the start is no part of the
    // first, and a line longer than longest_line, which no search chooses, is
    // handed out empty.
    bool read_whole = list.has_value();
    if (list) {
        CheckedBuffer buffer(block_size + longest_line);
        char* const data = buffer.data();
        long long at = 0;       // where in the list data begins
        std::size_t kept = 0;   // bytes at data: the start of a line not ended yet
        bool too_long = false;  // that line is longer than any a search chooses
        for (;;) {
            const std::optional<std::size_t> got =
                list->read_fully_at(at + static_cast<long long>(kept), std::span<char>(data + kept, block_size));
            if (!got || std::memchr(data + kept, list_end_mark, *got)) {
                read_whole = false;
                break;
            }
            const std::size_t filled = kept + *got;
            std::size_t begin = 0;
            if (at == 0 && std::string_view(data, filled).starts_with(list_byte_order_mark))
                begin = list_byte_order_mark.size();
            for (std::size_t from = begin; from < filled;) {
                const auto* newline = static_cast<const char*>(std::memchr(data + from, '\n', filled - from));
                if (!newline) break;
                const auto end = static_cast<std::size_t>(newline - data);
                const std::string_view line(data + from, end - from);
                if (!too_long) index.take(at + static_cast<long long>(from), without_carriage_return(line));
                too_long = false;
                from = end + 1;
                begin = from;
            }
            if (*got == 0) {  // the end: a last line without a break
                const std::string_view line = without_carriage_return(std::string_view(data + begin, filled - begin));
                if (!too_long && !line.empty()) index.take(at + static_cast<long long>(begin), line);
                break;
            }
            // The line not ended yet moves to the buffer's start, or, past any
            // length a search chooses, is passed by to its break.
            kept = filled - begin;
            if (kept > longest_line) {
                too_long = true;
                kept = 0;
            } else if (kept > 0) {
                std::memmove(data, data + begin, kept);
            }
            at += static_cast<long long>(filled - kept);
        }
    }
    // A list written to while it was read is indexed by the next compile.
    if (!read_whole || list->identity() != before) {
        index.withdraw();
        return false;
    }
    return index.publish(before);
}
