#include "search/name_index_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "listformat/list_format.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/byte_search.h"
#include "search/block_probe.h"
#include "search/matcher.h"

namespace {

// The index is read in blocks of whole records. Most searches end in the
// first few records, those of the latest lines: the first read is short.
constexpr std::size_t block_size = 64 * 1024;
constexpr std::size_t first_read_size = 8 * 1024;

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

// What the records of one run came to.
struct RunOutcome {
    enum class Kind {
        undecided,  // no record of the run matches: read on
        chosen,     // the line is chosen
        scan,       // the index cannot answer: the list is to be scanned
    };
    Kind kind = Kind::undecided;
    std::string line;  // chosen
};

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

class IndexSearch {
public:
    IndexSearch(File& list, long long list_size, const PreparedSearch& search)
        : list_(list), list_size_(list_size), search_(search), probe_(BlockProbe::for_search(probed(search)))
    {
    }

    // Decides the records of run, whole records that each end in a line
    // feed, latest line first: the first that the text matches decides.
    RunOutcome first_match(std::string_view run)
    {
        const char* from = run.data();
        const char* const end = run.data() + run.size();
        while (from < end) {
            const char* hit = probe_.every_line() ? from : probe_.find_first(from, end);
            if (!hit) return {};
            const char* before = find_last_char(from, static_cast<std::size_t>(hit - from), '\n');
            const char* begin = before ? before + 1 : from;
            const auto* newline = static_cast<const char*>(std::memchr(hit, '\n', static_cast<std::size_t>(end - hit)));
            const std::optional<NameIndexRecord> record =
                newline ? read_name_index_record(std::string_view(begin, static_cast<std::size_t>(newline - begin)))
                        : std::nullopt;
            if (!record) return {RunOutcome::Kind::scan, {}};
            if (line_matches(record->line, search_, scratch_)) return decided(*record);
            from = newline + 1;
        }
        return {};
    }

private:
    RunOutcome decided(const NameIndexRecord& record)
    {
        std::optional<std::string> line = list_line_at(list_, record.offset, list_size_);
        if (!line || !holds(*line, record.line, search_.anchored, search_, scratch_)) return {RunOutcome::Kind::scan, {}};
        return {RunOutcome::Kind::chosen, std::move(*line)};
    }

    File& list_;
    long long list_size_;
    const PreparedSearch& search_;
    BlockProbe probe_;
    std::string scratch_;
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

    CheckedBuffer buffer(block_size);
    const auto first_size = static_cast<std::size_t>(std::min<long long>(first_read_size, index_identity.size));
    const std::optional<std::size_t> first = index->read_fully_at(0, buffer.span().first(first_size));
    if (!first) return std::nullopt;
    const std::optional<NameIndexLayout> layout = read_name_index_header(std::string_view(buffer.data(), *first));
    if (!layout || layout->list != list_identity || index_identity.modified <= last_change(list_identity) ||
        layout->top_end != index_identity.size)
        return std::nullopt;
    if (search.anchored && !layout->has_top) return std::nullopt;
    // A text without a backslash matches only within a line's last name, and
    // anchored, only a top-level line's.
    const long long begin = search.anchored ? layout->names_end : static_cast<long long>(name_index_header_size);
    const long long end = search.anchored ? layout->top_end : layout->names_end;

    // The buffer holds the section's bytes from at, kept of them; the block
    // read first lends what it holds of the section.
    char* const data = buffer.data();
    long long at = begin;
    std::size_t kept = 0;
    if (begin < static_cast<long long>(*first)) {
        kept = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(*first), end) - begin);
        std::memmove(data, data + begin, kept);
    }
    IndexSearch records(*list, list_identity.size, search);
    for (;;) {
        const long long read_to = at + static_cast<long long>(kept);
        const auto want =
            static_cast<std::size_t>(std::min<long long>(static_cast<long long>(block_size - kept), end - read_to));
        const std::optional<std::size_t> got = index->read_fully_at(read_to, std::span<char>(data + kept, want));
        if (!got || *got != want) return std::nullopt;  // the index ends before its section does
        kept += want;
        if (kept == 0) break;
        const char* last_newline = find_last_char(data, kept, '\n');
        if (!last_newline) return std::nullopt;  // a record cut short
        const auto run = static_cast<std::size_t>(last_newline - data) + 1;
        RunOutcome outcome = records.first_match(std::string_view(data, run));
        if (outcome.kind == RunOutcome::Kind::scan) return std::nullopt;
        if (outcome.kind == RunOutcome::Kind::chosen) {
            ScanResult chosen;
            chosen.kind = ScanResult::Kind::chosen;
            chosen.line = std::move(outcome.line);
            return chosen;
        }
        std::memmove(data, data + run, kept - run);
        kept -= run;
        at += static_cast<long long>(run);
    }
    ScanResult nothing;
    nothing.kind = ScanResult::Kind::nothing;
    return nothing;
}
