#include "dirlist/name_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/attributes.h"
#include "platform/fatal.h"
#include "platform/limits.h"
#include "search/list_scan.h"

namespace {

constexpr std::string_view first_line = "kaz name index 2\n";
// What every version's first line begins with: a file that does not is
// someone else's, never replaced or removed.
constexpr std::string_view any_version = "kaz name index ";
constexpr int header_fields = 8;  // the list's identity (4), the sections' ends (2), has_top, the checksum
constexpr int checked_fields = header_fields - 1;
constexpr std::size_t field_digits = 20;
static_assert(name_index_header_size == first_line.size() + header_fields * (field_digits + 1));

constexpr unsigned char digit_base = 0x10;  // the digit d of an offset is the byte 0x10 + d
constexpr std::size_t most_digits = 15;     // 60 bits: every offset a list can have

// A chunk is closed before a record that would take it past this; a record
// longer on its own makes a chunk of one.
constexpr std::size_t chunk_target = 4 * 1024;
constexpr std::size_t longest_record = most_digits + kaz_path_size + 1;
static_assert(std::max(chunk_target, longest_record) + name_index_trailer_size <= name_index_largest_chunk);
constexpr std::size_t length_digits = 4;
constexpr std::size_t checksum_digits = 16;
static_assert(name_index_trailer_size == 1 + length_digits + checksum_digits + 1);
static_assert(name_index_largest_chunk < 1u << (4 * length_digits));

// The longest line a compile hands out whole: a longer one is never chosen.
constexpr std::size_t longest_line = kaz_path_size + 1;
// Bounds on what a compile holds while it writes the index.
constexpr std::size_t name_bytes = 1024 * 1024;
constexpr std::size_t top_section_limit = 1024 * 1024;
constexpr std::size_t write_buffer_size = 64 * 1024;

// ---- The checksum ----------------------------------------------------------

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ull;

constexpr std::uint64_t rotated(std::uint64_t value, int bits) { return value << bits | value >> (64 - bits); }

// Eight bytes as a little-endian number, whatever the processor's order
// (compilers make this one load, and a byte swap where that is needed).
inline std::uint64_t word_at(const unsigned char* p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

inline std::uint64_t half_word_at(const unsigned char* p)
{
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 | std::uint64_t{p[3]} << 24;
}

// Each step below is one-to-one in the state for a given input and in the
// input for a given state, so bytes that differ in one place always give
// another checksum; elsewhere two checksums meet by chance one time in 2^64.
inline std::uint64_t lane_step(std::uint64_t lane, std::uint64_t word)
{
    return rotated(lane + word * prime2, 31) * prime1;
}

// ---- Records -----------------------------------------------------------

void append_record(std::string& out, long long offset, std::string_view line)
{
    char digits[most_digits];
    std::size_t count = 0;
    auto value = static_cast<unsigned long long>(offset);
    do {
        digits[count++] = static_cast<char>(digit_base + (value & 0xF));
        value >>= 4;
    } while (value != 0);
    while (count > 0) out += digits[--count];
    out.append(line);
    out += '\n';
}

void append_hex(std::string& out, std::uint64_t value, std::size_t digits)
{
    for (std::size_t i = digits; i > 0; --i) out += "0123456789abcdef"[(value >> (4 * (i - 1))) & 0xF];
}

// The records of one section, cut in chunks as they come. records holds
// whole chunks and the records of the chunk still open, which begins at
// chunk_begin; the section begins in the file at file_begin.
class Chunks {
public:
    explicit Chunks(long long file_begin) : at_(file_begin) {}

    void add(std::string& records, long long offset, std::string_view line)
    {
        const std::size_t open = records.size() - chunk_begin_;
        if (open > 0 && open + most_digits + line.size() + 1 > chunk_target) close(records);
        append_record(records, offset, line);
    }

    // Ends the open chunk, if any, with its trailer.
    void close(std::string& records)
    {
        const std::size_t length = records.size() - chunk_begin_;
        if (length == 0) return;
        at_ += static_cast<long long>(length);  // where the trailer lies
        const std::uint64_t sum = name_index_checksum(std::string_view(records).substr(chunk_begin_), static_cast<std::uint64_t>(at_));
        records += '#';
        append_hex(records, length, length_digits);
        append_hex(records, sum, checksum_digits);
        records += '\n';
        at_ += static_cast<long long>(name_index_trailer_size);
        chunk_begin_ = records.size();
    }

    // The chunks closed so far have been written out of records.
    void written(std::size_t count) { chunk_begin_ -= count; }
    std::size_t closed_bytes() const { return chunk_begin_; }
    long long file_end() const { return at_; }

private:
    long long at_;                  // where in the file the open chunk begins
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

    bool full_for(std::size_t length) const { return count_ == most_names || names_.size() + length > name_bytes; }
    bool empty() const { return count_ == 0; }

    // The name now stands for the line at offset. A new name that finds the
    // set full first has every name handed out (each(hand_out)) and forgotten.
    template <typename HandOut>
    void take(long long offset, std::string_view name, HandOut hand_out)
    {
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
    std::array<char, any_version.size()> start{};
    const std::optional<std::size_t> got = file->read_fully_at(0, start);
    return got && *got == start.size() && std::string_view(start.data(), start.size()) == any_version;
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
        if (!index->seek(0) || !index->write(first_line.substr(0, 1))) return false;
    }
    return false;
}

std::string header_text(const NameIndexLayout& layout)
{
    const unsigned long long fields[checked_fields] = {
        static_cast<unsigned long long>(layout.list.size),     static_cast<unsigned long long>(layout.list.modified),
        static_cast<unsigned long long>(layout.list.changed),  layout.list.number,
        static_cast<unsigned long long>(layout.names_end),     static_cast<unsigned long long>(layout.top_end),
        layout.has_top ? 1ull : 0ull};
    std::string text(first_line);
    const auto add = [&](unsigned long long value, char after) {
        char field[field_digits + 2];
        std::snprintf(field, sizeof field, "%020llu%c", value, after);
        text += field;
    };
    for (const unsigned long long value : fields) add(value, ' ');
    add(name_index_checksum(text, 0), '\n');
    return text;
}

bool parse_field(std::string_view text, unsigned long long* value)
{
    *value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        if (*value > (~0ull - digit) / 10) return false;
        *value = *value * 10 + digit;
    }
    return true;
}

bool parse_hex(std::string_view text, std::uint64_t* value)
{
    *value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        *value = *value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

}  // namespace

// ---- The checksum ----------------------------------------------------------

std::uint64_t name_index_checksum(std::string_view bytes, std::uint64_t seed)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    std::uint64_t sum;
    if (bytes.size() >= 32) {
        // Four lanes side by side, which the processor computes at once.
        std::uint64_t a = seed + prime1 + prime2, b = seed + prime2, c = seed, d = seed - prime1;
        for (; end - p >= 32; p += 32) {
            a = lane_step(a, word_at(p));
            b = lane_step(b, word_at(p + 8));
            c = lane_step(c, word_at(p + 16));
            d = lane_step(d, word_at(p + 24));
        }
        sum = rotated(a, 1) + rotated(b, 7) + rotated(c, 12) + rotated(d, 18);
    } else {
        sum = seed + prime5;
    }
    sum += bytes.size();
    for (; end - p >= 8; p += 8) sum = rotated(sum ^ lane_step(0, word_at(p)), 27) * prime1 + prime4;
    if (end - p >= 4) {
        sum = rotated(sum ^ half_word_at(p) * prime1, 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p) sum = rotated(sum ^ *p * prime5, 11) * prime1;
    sum ^= sum >> 33;
    sum *= prime2;
    sum ^= sum >> 29;
    sum *= prime3;
    sum ^= sum >> 32;
    return sum;
}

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
    std::string top;     // the top-level records, in memory until the names are written
    bool has_top = true;
    bool ended = false;  // every line was handed over, and the records are written
    long long names_end = 0, top_end = 0;
};

NameIndexWriter::NameIndexWriter(const std::string& list_host_path) : state_(std::make_unique<State>(list_host_path)) {}

NameIndexWriter::~NameIndexWriter() = default;

void NameIndexWriter::take(long long offset, std::string_view line)
{
    State& s = *state_;
    if (!s.file || s.ended || !may_be_chosen(line)) return;
    const std::size_t last = line.rfind('\\');
    s.names->take(offset, line.substr(last + 1),
                 [&](long long earlier, std::string_view name) { s.add_name(earlier, name); });
    if (last == 0 && s.has_top) {
        append_record(s.top, offset, line);
        if (s.top.size() > top_section_limit) {
            s.has_top = false;
            s.top.clear();
            s.top.shrink_to_fit();
        }
    }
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
    if (layout.top_end > list.size / 2 || !s.file->write_at(0, header_text(layout))) return s.give_up();
    // Hidden as the list is; whether the drive's .hidden can be written the
    // list's own hiding has just said.
    if constexpr (replacing_needs_normal_attributes) static_cast<void>(set_file_attributes(s.index_path, file_normal));
    const bool published = s.file->publish(s.index_path);
    s.file.reset();
    if (!published || !written_after(s.index_path, list)) return s.give_up();
    static_cast<void>(set_file_attributes(s.index_path, file_hidden));
    return true;
}

// ---- Reading ---------------------------------------------------------------

std::optional<NameIndexLayout> read_name_index_header(std::string_view bytes)
{
    if (bytes.size() < name_index_header_size || !bytes.starts_with(first_line)) return std::nullopt;
    unsigned long long fields[header_fields];
    for (int i = 0; i < header_fields; ++i) {
        const std::size_t at = first_line.size() + static_cast<std::size_t>(i) * (field_digits + 1);
        const char after = bytes[at + field_digits];
        if (after != (i + 1 < header_fields ? ' ' : '\n') || !parse_field(bytes.substr(at, field_digits), &fields[i]))
            return std::nullopt;
    }
    const std::size_t checked = first_line.size() + checked_fields * (field_digits + 1);
    if (fields[checked_fields] != name_index_checksum(bytes.substr(0, checked), 0)) return std::nullopt;
    NameIndexLayout layout;
    layout.list.size = static_cast<long long>(fields[0]);
    layout.list.modified = static_cast<long long>(fields[1]);
    layout.list.changed = static_cast<long long>(fields[2]);
    layout.list.number = fields[3];
    layout.names_end = static_cast<long long>(fields[4]);
    layout.top_end = static_cast<long long>(fields[5]);
    layout.has_top = fields[6] == 1;
    const auto header = static_cast<long long>(name_index_header_size);
    if (fields[6] > 1 || layout.names_end < header || layout.top_end < layout.names_end) return std::nullopt;
    return layout;
}

std::optional<std::size_t> name_index_chunk_length(std::string_view trailer)
{
    std::uint64_t length = 0;
    if (trailer.size() != name_index_trailer_size || trailer.front() != '#' || trailer.back() != '\n' ||
        !parse_hex(trailer.substr(1, length_digits), &length) || length == 0 ||
        length + name_index_trailer_size > name_index_largest_chunk)
        return std::nullopt;
    return static_cast<std::size_t>(length);
}

bool name_index_chunk_intact(std::string_view records, std::string_view trailer, long long trailer_offset)
{
    std::uint64_t sum = 0;
    return name_index_chunk_length(trailer) == records.size() &&
           parse_hex(trailer.substr(1 + length_digits, checksum_digits), &sum) &&
           sum == name_index_checksum(records, static_cast<std::uint64_t>(trailer_offset));
}

std::optional<NameIndexRecord> read_name_index_record(std::string_view record)
{
    NameIndexRecord read;
    std::size_t at = 0;
    for (; at < record.size() && at < most_digits; ++at) {
        const auto byte = static_cast<unsigned char>(record[at]);
        if (byte < digit_base || byte >= digit_base + 16) break;
        read.offset = read.offset << 4 | (byte - digit_base);
    }
    if (at == 0 || at >= record.size() || record[at] != '\\') return std::nullopt;
    read.line = record.substr(at);
    return read;
}

std::string name_index_path(const std::string& list_host_path)
{
    constexpr std::string_view list_extension = ".lst";
    std::string path = list_host_path;
    if (std::string_view(path).ends_with(list_extension)) path.resize(path.size() - list_extension.size());
    return path + ".idx";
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
        long long at = 0;          // where in the list data begins
        std::size_t kept = 0;      // bytes at data: the start of a line not ended yet
        bool too_long = false;     // that line is longer than any a search chooses
        for (;;) {
            const std::optional<std::size_t> got = list->read_fully_at(at + static_cast<long long>(kept),
                                                                       std::span<char>(data + kept, block_size));
            if (!got || std::memchr(data + kept, list_end_mark, *got)) {
                read_whole = false;
                break;
            }
            const std::size_t filled = kept + *got;
            std::size_t begin = 0;
            if (at == 0 && std::string_view(data, filled).starts_with("\xEF\xBB\xBF")) begin = 3;
            for (std::size_t from = begin; from < filled;) {
                const auto* newline = static_cast<const char*>(std::memchr(data + from, '\n', filled - from));
                if (!newline) break;
                const auto end = static_cast<std::size_t>(newline - data);
                std::string_view line(data + from, end - from);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                if (!too_long) index.take(at + static_cast<long long>(from), line);
                too_long = false;
                from = end + 1;
                begin = from;
            }
            if (*got == 0) {  // the end: a last line without a break
                std::string_view line(data + begin, filled - begin);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
