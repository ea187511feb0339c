// The candidates of a search, read with the list scan's line rules and
// judged by the search module's matcher (line_matches), so that their first
// is always the line the tool chooses.
//
// A plain text ranks the last accepted line first, but the list must be read
// from its start: the first Ctrl-Z ends it, wherever it is. So the list is
// read once forward, noting only which runs of whole lines (at most one
// block each) hold an accepted line, and those runs are then read again from
// the last to the first, their lines handed over in reverse. Memory is one
// block and one entry per run that matched, never a copy of the list.
#include "shell/candidates.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "search/matcher.h"

namespace {

// The scan's block size: a line longer than a block is never accepted.
constexpr std::size_t block_size = 64 * 1024;
constexpr char ctrl_z = 0x1A;

// The scan's rules for one line without its line feed: CR LF is one line
// break; empty lines, lines too long for a path and lines that cannot name a
// directory (not starting with a backslash, holding a NUL) are never chosen.
std::optional<std::string_view> accepted(std::string_view line, const PreparedSearch& search)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.size() >= kaz_path_size) return std::nullopt;
    if (!line_matches(line, search)) return std::nullopt;
    if (line[0] != '\\' || line.find('\0') != std::string_view::npos) return std::nullopt;
    return line;
}

// Calls each(line) for the lines of a run, in order, until it returns false.
template <typename Each>
bool each_line(std::string_view run, Each each)
{
    while (!run.empty()) {
        const std::size_t end = run.find('\n');
        if (!each(run.substr(0, end))) return false;
        if (end == std::string_view::npos) break;
        run.remove_prefix(end + 1);
    }
    return true;
}

// Hands the list's text to take(run, offset) in runs of whole lines, as the
// scan reads it: the text ends at the first Ctrl-Z, a line longer than a
// block is left out, and a last line without a break is a run of its own.
// Stops when take returns false.
template <typename Take>
void read_runs(File& list, Take take)
{
    CheckedBuffer block(block_size);
    char* const data = block.data();
    std::size_t kept = 0;       // bytes of an unfinished line at the block's start
    long long block_at = 0;     // the file offset of data[0]
    bool skipping = false;      // inside a line longer than a block
    for (;;) {
        const std::optional<std::size_t> got = list.read(std::span<char>(data + kept, block.size() - kept));
        std::size_t filled = kept + (got ? *got : 0);
        bool at_end = !got || *got == 0;
        if (const void* z = std::memchr(data + kept, ctrl_z, filled - kept)) {
            filled = static_cast<std::size_t>(static_cast<const char*>(z) - data);
            at_end = true;
        }
        const std::string_view text(data, filled);
        std::size_t start = 0;
        if (skipping) {
            const std::size_t tail_end = text.find('\n');
            if (tail_end == std::string_view::npos) {
                if (at_end) return;
                block_at += static_cast<long long>(filled);
                kept = 0;
                continue;
            }
            start = tail_end + 1;
            skipping = false;
        }
        const std::size_t last_break = text.rfind('\n');
        if (last_break != std::string_view::npos && last_break >= start) {
            if (!take(text.substr(start, last_break + 1 - start), block_at + static_cast<long long>(start))) return;
            start = last_break + 1;
        }
        if (at_end) {
            if (start < filled) take(text.substr(start), block_at + static_cast<long long>(start));
            return;
        }
        kept = filled - start;
        if (kept == block.size()) {
            skipping = true;
            block_at += static_cast<long long>(filled);
            kept = 0;
        } else {
            if (kept > 0) std::memmove(data, data + start, kept);
            block_at += static_cast<long long>(start);
        }
    }
}

bool read_exactly(File& list, long long offset, std::span<char> into)
{
    if (!list.seek(offset)) return false;
    while (!into.empty()) {
        const std::optional<std::size_t> got = list.read(into);
        if (!got || *got == 0) return false;
        into = into.subspan(*got);
    }
    return true;
}

void wildcard_candidates(File& list, const PreparedSearch& search, const std::function<bool(std::string_view)>& take)
{
    read_runs(list, [&](std::string_view run, long long) {
        return each_line(run, [&](std::string_view line) {
            const std::optional<std::string_view> hit = accepted(line, search);
            return !hit || take(*hit);
        });
    });
}

struct Run {
    long long offset;
    std::size_t size;
};

void plain_candidates(File& list, const PreparedSearch& search, const std::function<bool(std::string_view)>& take)
{
    std::vector<Run> matched;
    read_runs(list, [&](std::string_view run, long long offset) {
        const bool none = each_line(run, [&](std::string_view line) { return !accepted(line, search); });
        if (!none) matched.push_back({offset, run.size()});
        return true;
    });
    CheckedBuffer again(block_size);
    std::vector<std::string_view> lines;
    for (auto run = matched.rbegin(); run != matched.rend(); ++run) {
        // A list changed in place since the first reading ends the candidates
        // where it no longer reads back; every line is judged again anyway.
        if (!read_exactly(list, run->offset, std::span<char>(again.data(), run->size))) return;
        lines.clear();
        each_line(std::string_view(again.data(), run->size), [&](std::string_view line) {
            if (const std::optional<std::string_view> hit = accepted(line, search)) lines.push_back(*hit);
            return true;
        });
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (!take(*line)) return;
    }
}

}  // namespace

CandidateList for_each_candidate(const std::string& list_host_path, const PreparedSearch& search,
                                 const std::function<bool(std::string_view)>& take)
{
    std::optional<File> list = File::open(list_host_path, File::Access::read);
    if (!list) return CandidateList::missing;
    if (search.wildcard) wildcard_candidates(*list, search, take);
    else plain_candidates(*list, search, take);
    return CandidateList::read;
}
