#include "search/name_index_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "listformat/list_format.h"
#include "platform/byte_search.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "search/block_probe.h"
#include "search/matcher.h"

namespace {

// The index is read from a section's end in windows of whole chunks. Most
// searches end in the last chunk or two, those of the latest lines: the
// first window is short. An index no larger than a window is read whole
// in one read, header and all.
constexpr std::size_t window_size = 64 * 1024;
constexpr std::size_t first_window_size = 8 * 1024;
static_assert(window_size >= name_index_largest_chunk);

// The list's line that begins at offset, without its line break, or nullopt
// when no line begins there or it is longer than any a search may choose.
std::optional<std::string> list_line_at(File& list, long long offset, long long list_size)
{
    if (offset < 0 || offset >= list_size) return std::nullopt;
    const long long from = offset > 0 ? offset - 1 : 0;  // with the line feed before it
    std::string bytes(static_cast<std::size_t>(std::min<long long>(kaz_path_size + 2, list_size - from)), '\0');
    const std::optional<std::size_t> got = list.read_fully_at(from, bytes);
    if (!got || *got != bytes.size()) return std::nullopt;
    std::string_view line = bytes;
    if (offset > 0) {
        if (line.front() != '\n') return std::nullopt;
        line.remove_prefix(1);
    }
    const std::size_t newline = line.find('\n');
    if (newline != std::string_view::npos) line = line.substr(0, newline);
    else if (from + static_cast<long long>(bytes.size()) != list_size) return std::nullopt;
    return std::string(without_carriage_return(line));
}

// Whether the list's line is the one its record stands for, and one the
// scan would choose: a line that may name a directory, that the text
// matches, and that ends in the record's name (for a top-level record, is
// the record's line).
bool holds(std::string_view line, std::string_view recorded, bool top_level, const PreparedSearch& search,
           std::string& scratch)
{
    const bool stands_for = top_level ? line == recorded : line.ends_with(recorded);
    return stands_for && may_be_chosen(line) && line.find(list_end_mark) == std::string_view::npos &&
           line_matches(line, search, scratch);
}

// What the probe looks for in the records. A record is no list line: its
// offset comes before its backslash, so the probe's own way with an anchored
// text (lines of one name, found by the backslash that begins a line) would
// pass every record by. The top-level records are whole top-level lines, so
// a probe for the same text unanchored finds every candidate, and the
// matcher decides the anchor on the record's line.
PreparedSearch probed(PreparedSearch search)
{
    search.anchored = false;
    return search;
}

// The records of a section, read from its end, and what they come to.
class Records {
public:
    enum class Outcome {
        undecided,  // no record decides: read on
        decided,    // the record in chosen() decides
        damaged,    // the index is not as written: the list is to be scanned
    };

    explicit Records(const PreparedSearch& search) : search_(search), probe_(BlockProbe::for_search(probed(search)))
    {
    }

    // Decides the records of one chunk, whole records that each end in a
    // line feed, from the last: the latest line whose name the text
    // matches decides, or under the preference for an exact name the latest
    // line of that name.
    Outcome latest_match(std::string_view records)
    {
        std::size_t end = records.size();  // the records that end before end are still to decide
        while (end > 0) {
            const char* hit =
                probe_.every_line() ? records.data() + end - 1 : probe_.find_last(records.data(), records.data() + end);
            if (!hit) return Outcome::undecided;
            const auto at = static_cast<std::size_t>(hit - records.data());
            const char* before = find_last_char(records.data(), at, '\n');
            const std::size_t begin = before ? static_cast<std::size_t>(before - records.data()) + 1 : 0;
            const std::size_t record_end = records.find('\n', at);
            const std::optional<NameIndexRecord> record =
                read_name_index_record(records.substr(begin, record_end - begin));
            if (!record) return Outcome::damaged;
            if (line_matches(record->line, search_, scratch_)) {
                const bool exact = search_.prefer_exact && last_name_is_text(record->line, search_, scratch_);
                if (!chosen_offset_ || exact) {
                    chosen_offset_ = record->offset;
                    chosen_line_.assign(record->line);
                }
                if (!search_.prefer_exact || exact) return Outcome::decided;
            }
            end = begin;
        }
        return Outcome::undecided;
    }

    // The record that decides, or the one that does once every record is
    // read: the latest match, where no exact name was found.
    bool found() const { return chosen_offset_.has_value(); }
    NameIndexRecord chosen() const { return {*chosen_offset_, chosen_line_}; }

private:
    const PreparedSearch& search_;
    BlockProbe probe_;
    std::string scratch_;
    std::optional<long long> chosen_offset_;  // and chosen_line_: the record chosen so far
    std::string chosen_line_;
};

// The index file, read a window at a time; the window holds the file's
// bytes from window_begin_ to window_end_.
class IndexReader {
public:
    IndexReader(File& index, long long size) : index_(index), size_(size), buffer_(window_size) {}

    // The header, and the window filled with the whole file where it is
    // small; nullopt when it cannot be read.
    std::optional<std::string_view> header()
    {
        const auto first = static_cast<std::size_t>(
            size_ <= static_cast<long long>(window_size) ? size_ : static_cast<long long>(name_index_header_size));
        if (!fill(0, static_cast<long long>(first))) return std::nullopt;
        return std::string_view(buffer_.data(), first);
    }

    // The bytes from..to of the file, no more than a window, in the window
    // (read into it if they are not there yet: the window then ends at to,
    // and begins size bytes before it where from and floor allow); nullopt
    // where they cannot be read.
    std::optional<std::string_view> bytes(long long from, long long to, long long floor, std::size_t size)
    {
        if (from < window_begin_ || to > window_end_) {
            const long long begin = std::max(floor, std::min(from, to - static_cast<long long>(size)));
            if (to - begin > static_cast<long long>(buffer_.size()) || !fill(begin, to)) return std::nullopt;
        }
        return std::string_view(buffer_.data() + (from - window_begin_), static_cast<std::size_t>(to - from));
    }

private:
    // Makes the window hold from..to; the bytes of it that the window holds
    // already (its first, when a search reads back a chunk cut at the
    // window's start) are kept rather than read again.
    bool fill(long long from, long long to)
    {
        const auto length = static_cast<std::size_t>(to - from);
        std::size_t kept = 0;
        if (from < window_begin_ && window_begin_ < to && to <= window_end_) {
            kept = static_cast<std::size_t>(to - window_begin_);
            std::memmove(buffer_.data() + (length - kept), buffer_.data(), kept);
        }
        window_begin_ = window_end_ = 0;
        const std::optional<std::size_t> got = index_.read_fully_at(from, buffer_.span().first(length - kept));
        if (!got || *got != length - kept) return false;
        window_begin_ = from;
        window_end_ = to;
        return true;
    }

    File& index_;
    long long size_;
    CheckedBuffer buffer_;
    long long window_begin_ = 0, window_end_ = 0;
};

}  // namespace

std::optional<ScanResult> choose_by_name_index(const std::string& list_host_path, const PreparedSearch& search)
{
    if (search.wildcard || search.spans_names) return std::nullopt;
    FileIdentity index_identity, list_identity;
    std::optional<File> index = File::open(name_index_path(list_host_path), File::Access::read, &index_identity);
    if (!index) return std::nullopt;
    std::optional<File> list = File::open(list_host_path, File::Access::read, &list_identity);
    if (!list) return std::nullopt;

    IndexReader reader(*index, index_identity.size);
    const std::optional<std::string_view> header = reader.header();
    if (!header) return std::nullopt;
    const std::optional<NameIndexLayout> layout = read_name_index_header(*header);
    if (!layout || layout->list != list_identity || index_identity.modified <= last_change(list_identity) ||
        layout->top_end != index_identity.size)
        return std::nullopt;
    if (search.anchored && !layout->has_top) return std::nullopt;
    // A text without a backslash matches only within a line's last name, and
    // anchored, only a top-level line's.
    const long long begin = search.anchored ? layout->names_end : static_cast<long long>(name_index_header_size);
    const long long end = search.anchored ? layout->top_end : layout->names_end;

    Records records(search);
    std::size_t size = first_window_size;
    for (long long chunk_end = end; chunk_end > begin;) {
        // Each chunk is decided only once its checksum holds.
        const long long trailer_at = chunk_end - static_cast<long long>(name_index_trailer_size);
        const std::optional<std::string_view> trailer = reader.bytes(trailer_at, chunk_end, begin, size);
        const std::optional<std::size_t> length = trailer ? name_index_chunk_length(*trailer) : std::nullopt;
        if (!length) return std::nullopt;
        const long long chunk_begin = trailer_at - static_cast<long long>(*length);
        if (chunk_begin < begin) return std::nullopt;
        const std::optional<std::string_view> chunk = reader.bytes(chunk_begin, chunk_end, begin, size);
        if (!chunk) return std::nullopt;
        const std::string_view chunk_records = chunk->substr(0, *length);
        if (!name_index_chunk_intact(chunk_records, chunk->substr(*length), trailer_at)) return std::nullopt;
        const Records::Outcome outcome = records.latest_match(chunk_records);
        if (outcome == Records::Outcome::damaged) return std::nullopt;
        if (outcome == Records::Outcome::decided) break;
        chunk_end = chunk_begin;
        size = window_size;
    }
    ScanResult result;
    if (!records.found()) return result;  // nothing
    const NameIndexRecord chosen = records.chosen();
    std::string scratch;
    std::optional<std::string> line = list_line_at(*list, chosen.offset, list_identity.size);
    if (!line || !holds(*line, chosen.line, search.anchored, search, scratch)) return std::nullopt;
    result.kind = ScanResult::Kind::chosen;
    result.line = std::move(*line);
    return result;
}
