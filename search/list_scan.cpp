#include "search/list_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "listformat/list_format.h"
#include "platform/byte_search.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/threads.h"
#include "search/block_probe.h"
#include "search/matcher.h"
#include "search/name_index_search.h"
#include "search/simd/kernels.h"

namespace {

// The part of a list one reader hands out: the lines that begin at or
// after begin, up to the end of the list or to the last line that begins
// before limit.
struct ListPart {
    long long begin = 0;
    std::optional<long long> limit;
};

// Reads a list in blocks and hands out runs of whole lines where they lie
// in the block: each line of a run ends in LF, but for a last line without
// a break at the end of the list. A UTF-8 byte order mark at the start (an
// editor may put one there) is no part of the first line, and a Ctrl-Z ends
// the list where it stands. A line that fills a whole block is longer than
// any line a search may choose: it is passed by to its break. Reads are
// made at the reader's own offsets, so that readers of several parts share
// one open file.
class BlockReader {
public:
    BlockReader(File& file, std::size_t block_size, ListPart part = {})
        : file_(file), block_(block_size), limit_(part.limit)
    {
        // A part after the first begins after the line feed that ends the
        // line it begins in, or right before it.
        if (part.begin > 0) {
            base_ = part.begin - 1;
            passing_long_line_ = true;
        }
    }

    // Whether the list ended within this reader's part (at the end of the
    // file, a read error or a Ctrl-Z), so that no later part holds lines of
    // it; false while runs are still to come, and where the part ended first.
    bool list_ended() const { return list_ended_; }

    // Where in the file a run handed out by next() begins.
    long long offset_of(std::string_view run) const
    {
        return base_ + static_cast<long long>(run.data() - block_.data());
    }

    // The next run, or nothing at the end of the list. A run may be empty.
    std::optional<std::string_view> next()
    {
        if (ended_) return std::nullopt;
        keep_unfinished_line();
        for (;;) {
            const bool at_start = base_ == 0 && kept_ == 0 && !passing_long_line_;
            const std::size_t filled = fill();
            std::size_t begin = after_long_line(filled);
            if (at_start && std::string_view(block_.data(), filled).starts_with(list_byte_order_mark))
                begin = list_byte_order_mark.size();
            if (ended_) return run(begin, filled);  // a last line needs no break
            if (const char* last_newline = find_last_char(block_.data() + begin, filled - begin, '\n')) {
                unfinished_ = static_cast<std::size_t>(last_newline - block_.data()) + 1;
                filled_ = filled;
                return run(begin, unfinished_);
            }
            unfinished_ = begin;  // no line ends in this block: read on
            filled_ = filled;
            keep_unfinished_line();
        }
    }

private:
    std::string_view run(std::size_t begin, std::size_t end) const { return {block_.data() + begin, end - begin}; }

    // Reads on after the kept bytes; returns how far the block holds the
    // list. The list ends at the end of the file, at a read error and at a
    // Ctrl-Z; a part ends after the line feed of its last line.
    std::size_t fill()
    {
        const std::optional<std::size_t> got = file_.read_at(
            base_ + static_cast<long long>(kept_), std::span<char>(block_.data() + kept_, block_.size() - kept_));
        std::size_t filled = kept_ + (got ? *got : 0);
        bool list_ends = !got || *got == 0;
        if (const void* z = std::memchr(block_.data() + kept_, list_end_mark, filled - kept_)) {
            filled = static_cast<std::size_t>(static_cast<const char*>(z) - block_.data());
            list_ends = true;
        }
        if (limit_ && *limit_ - 1 - base_ < static_cast<long long>(filled)) {
            // The line feed at or after the part's last byte ends its last line.
            const auto last_byte = static_cast<std::size_t>(std::max(*limit_ - 1 - base_, 0LL));
            if (const void* newline = std::memchr(block_.data() + last_byte, '\n', filled - last_byte)) {
                filled = static_cast<std::size_t>(static_cast<const char*>(newline) - block_.data()) + 1;
                list_ends = false;
                ended_ = true;
            }
        }
        if (list_ends) ended_ = list_ended_ = true;
        return filled;
    }

    // Where the block's lines begin: after the rest of a line too long for a
    // block, if one is being passed by.
    std::size_t after_long_line(std::size_t filled)
    {
        if (!passing_long_line_) return 0;
        const void* newline = std::memchr(block_.data(), '\n', filled);
        if (!newline) return filled;  // still inside it
        passing_long_line_ = false;
        return static_cast<std::size_t>(static_cast<const char*>(newline) - block_.data()) + 1;
    }

    // Moves the bytes after the last run to the block's start.
    void keep_unfinished_line()
    {
        kept_ = filled_ - unfinished_;
        if (kept_ == block_.size()) {
            passing_long_line_ = true;
            kept_ = 0;
            base_ += static_cast<long long>(filled_);
            unfinished_ = filled_ = 0;
            return;
        }
        base_ += static_cast<long long>(unfinished_);
        if (kept_ > 0 && unfinished_ > 0) std::memmove(block_.data(), block_.data() + unfinished_, kept_);
        unfinished_ = filled_ = 0;
    }

    File& file_;
    CheckedBuffer block_;
    std::optional<long long> limit_;
    std::size_t filled_ = 0;      // bytes of the block read
    std::size_t unfinished_ = 0;  // where the bytes after the last run begin
    std::size_t kept_ = 0;        // bytes of an unfinished line at the block's start
    long long base_ = 0;          // where in the file the block's first byte lies
    bool passing_long_line_ = false;
    bool ended_ = false;
    bool list_ended_ = false;
};

// The line around position at of a run: from after the previous LF to
// before the next, or to the run's edges.
std::string_view line_around(std::string_view run, std::size_t at)
{
    const char* previous = find_last_char(run.data(), at, '\n');
    const std::size_t begin = previous ? static_cast<std::size_t>(previous - run.data()) + 1 : 0;
    const std::size_t end = std::min(run.find('\n', at), run.size());
    return run.substr(begin, end - begin);
}

// Decides the lines of the runs: candidates come from the probe, the matcher
// decides them. Runs are walked forward for a first line and for every
// line, backward for a last line, so that a plain search looks at little
// more of a run than its last match.
class RunSearch {
public:
    RunSearch(const PreparedSearch& search, ProbeInstructions instructions)
        : search_(search), probe_(BlockProbe::for_search(search, instructions)), kernels_(probe_kernels(instructions))
    {
    }

    // Called before the lines of each run are decided: a probe with pairs
    // to choose from takes the rarest in the first run, and again after a
    // run where it stopped at many lines it then turned down (more than
    // one in 4 KiB, each costing more than its probe's reading of them).
    void begin_run(std::string_view run)
    {
        if (probe_.has_choice() && (!measured_ || turned_down_ > run.size() / 4096)) {
            probe_.prefer_rarest_in(run.data(), run.data() + run.size());
            measured_ = true;
        }
        turned_down_ = 0;
        run_ = run;
        decided_ = 0;
        names_real_ = false;
    }

    // The accepted line that comes first in run at or after from (which
    // begins a line), or nothing; next is left where the line after it
    // begins. Where every line is a candidate, each is taken from where it
    // begins, without asking the probe.
    std::optional<std::string_view> first(std::string_view run, std::size_t from, std::size_t& next)
    {
        while (from < run.size()) {
            std::string_view line;
            if (probe_.every_line()) {
                line = run.substr(from, std::min(run.find('\n', from), run.size()) - from);
            } else {
                const std::size_t at = candidate_after(run, from);
                if (at == std::string_view::npos) return std::nullopt;
                line = line_around(run, at);
            }
            from = static_cast<std::size_t>(line.data() - run.data()) + line.size() + 1;
            if (accepts(line)) {
                next = from;
                return without_carriage_return(line);
            }
            ++turned_down_;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> first(std::string_view run)
    {
        std::size_t next;
        return first(run, 0, next);
    }

    // Hands each accepted line of run to take, first to last, until take
    // returns false; returns whether every line was taken.
    template <typename Take>
    bool each(std::string_view run, Take take)
    {
        std::size_t from = 0;
        while (std::optional<std::string_view> line = first(run, from, from))
            if (!take(*line)) return false;
        return true;
    }

    // The line of run whose last name is the text that comes last, from the
    // accepted line given on back, or nothing.
    std::optional<std::string_view> last_named(std::string_view run, std::optional<std::string_view> line)
    {
        while (line) {
            if (last_name_is_text(*line, search_, scratch_)) return line;
            const auto begin = static_cast<std::size_t>(line->data() - run.data());
            if (begin == 0) return std::nullopt;
            line = last(run.substr(0, begin - 1));
        }
        return std::nullopt;
    }

    // The accepted line that comes last in run, or nothing.
    std::optional<std::string_view> last(std::string_view run)
    {
        std::size_t end = run.size();  // the lines that end before end are still to decide
        while (end > 0) {
            const std::size_t at = candidate_before(run, end);
            if (at == std::string_view::npos) return std::nullopt;
            const std::string_view line = line_around(run, at);
            if (accepts(line)) return without_carriage_return(line);
            ++turned_down_;
            const std::size_t begin = static_cast<std::size_t>(line.data() - run.data());
            if (begin == 0) return std::nullopt;
            end = begin - 1;  // the previous line, without its LF
        }
        return std::nullopt;
    }

private:
    // Whether a line (its LF removed) is one the search may choose.
    bool accepts(std::string_view line)
    {
        line = without_carriage_return(line);
        // The matcher is never handed a line no search may choose by its
        // length; the rest of that rule is looked at only where it matches.
        if (line.empty() || line.size() >= kaz_path_size || !line_matches(line, search_, scratch_)) return false;
        // Where many lines of the run match (a text every line holds), the
        // run is searched once for the bytes by which a name can fail the
        // rule, and a run without them asks each line for less.
        if (++decided_ == many_to_decide)
            names_real_ = names_fail_only_by_their_bytes && !holds_bytes_names_fail_by(run_);
        return names_real_ ? may_be_chosen_where_names_are_real(line) : may_be_chosen(line);
    }

    bool holds_bytes_names_fail_by(std::string_view run) const
    {
        for (const ProbeKernels* kernels : kernels_)
            if (kernels->holds_bytes_names_fail_by)
                return kernels->holds_bytes_names_fail_by(run.data(), run.data() + run.size());
        return true;  // not looked for: every line is asked
    }

    std::size_t candidate_after(std::string_view run, std::size_t from) const
    {
        if (probe_.every_line()) return from;
        const char* at = probe_.find_first(run.data() + from, run.data() + run.size());
        return at ? static_cast<std::size_t>(at - run.data()) : std::string_view::npos;
    }

    std::size_t candidate_before(std::string_view run, std::size_t end) const
    {
        if (probe_.every_line()) return end - 1;  // a line's last byte, or the LF that ends it
        const char* at = probe_.find_last(run.data(), run.data() + end);
        return at ? static_cast<std::size_t>(at - run.data()) : std::string_view::npos;
    }

    static constexpr std::size_t many_to_decide = 16;

    const PreparedSearch& search_;
    BlockProbe probe_;
    std::span<const ProbeKernels* const> kernels_;
    std::string_view run_;     // the run begin_run was last given
    std::size_t decided_ = 0;  // lines of it matched
    bool names_real_ = false;  // no name of its lines can fail may_be_chosen but by the line's first byte and size
    bool measured_ = false;
    std::size_t turned_down_ = 0;  // candidates of the run that the matcher turned down
    std::string scratch_;          // a line folded for the matcher
};

}  // namespace

std::size_t scan_block_minimum() { return kaz_path_size + 1; }

namespace {

// What the lines of one part of the list gave: the line a plain text takes
// there (its last accepted one) or a wildcard text (its first).
struct PartChoice {
    std::optional<std::string> line;
    std::optional<std::string> named;  // the last line whose last name is the text, for the preference
    bool list_ended = false;  // no later part holds lines of the list
};

// The parts whose choice is known to rank above every later part's: a
// wildcard takes the first part's choice, so the parts after it stop.
class FirstFound {
public:
    explicit FirstFound(std::size_t parts) : part_(parts) {}
    void found_in(std::size_t part)
    {
        std::size_t seen = part_.load(std::memory_order_relaxed);
        while (part < seen && !part_.compare_exchange_weak(seen, part, std::memory_order_relaxed)) {
        }
    }
    bool before(std::size_t part) const { return part_.load(std::memory_order_relaxed) < part; }

private:
    std::atomic<std::size_t> part_;
};

PartChoice choose_in_part(File& list, ListPart part, std::size_t index, const PreparedSearch& search,
                          const ScanOptions& options, FirstFound& first_found)
{
    BlockReader reader(list, std::max(options.block_size, scan_block_minimum()), part);
    RunSearch lines(search, options.instructions);
    PartChoice choice;
    while (std::optional<std::string_view> run = reader.next()) {
        lines.begin_run(*run);
        // A plain text takes the last line it accepts, so of each run only its
        // last accepted line counts; a wildcard text stops at its first.
        std::optional<std::string_view> line = search.wildcard ? lines.first(*run) : lines.last(*run);
        if (line) {
            if (!choice.line) choice.line.emplace();
            choice.line->assign(*line);
            if (search.prefer_exact && !search.wildcard)
                if (std::optional<std::string_view> exact = lines.last_named(*run, line)) choice.named.emplace(*exact);
        }
        if (search.wildcard && (line || first_found.before(index))) break;
    }
    if (search.wildcard && choice.line) first_found.found_in(index);
    choice.list_ended = reader.list_ended();
    return choice;
}

// How many parts the scan of a list of size bytes reads at once, on threads
// of their own: reading a long list is copying it, and each thread copies its
// part. One for a list under scan_part_size.
std::size_t scan_parts(long long size, const ScanOptions& options)
{
    if (options.parts > 0) return options.parts;
    const auto by_size = static_cast<std::size_t>(std::max(size, 0LL) / scan_part_size);
    return std::clamp<std::size_t>(by_size, 1, std::min(scan_most_parts, processor_count()));
}

}  // namespace

ScanResult scan_list(const std::string& host_path, const PreparedSearch& search, ScanOptions options)
{
    if (options.use_index)
        if (std::optional<ScanResult> indexed = choose_by_name_index(host_path, search)) return std::move(*indexed);
    ScanResult result;
    std::optional<File> list = File::open(host_path, File::Access::read);
    if (!list) {
        result.kind = ScanResult::Kind::missing;
        return result;
    }
    const std::optional<FileIdentity> identity = list->identity();
    const long long size = identity ? identity->size : 0;
    const std::size_t count = scan_parts(size, options);
    std::vector<PartChoice> choices(count);
    FirstFound first_found(count);
    auto choose = [&](std::size_t k) {
        ListPart part{size * static_cast<long long>(k) / static_cast<long long>(count), std::nullopt};
        if (k + 1 < count) part.limit = size * static_cast<long long>(k + 1) / static_cast<long long>(count);
        choices[k] = choose_in_part(*list, part, k, search, options, first_found);
    };
    {
        std::vector<std::unique_ptr<Thread>> threads;
        std::vector<std::size_t> not_started;
        for (std::size_t k = 1; k < count; ++k) {
            if (std::unique_ptr<Thread> thread = Thread::start([&choose, k] { choose(k); }))
                threads.push_back(std::move(thread));
            else
                not_started.push_back(k);
        }
        choose(0);
        for (std::size_t k : not_started) choose(k);
    }  // the threads end here
    // The parts in the list's order, up to the one where the list ended.
    std::optional<std::string> named;  // the last line whose last name is the text, where that comes first
    for (PartChoice& choice : choices) {
        if (choice.line) {
            result.line = std::move(*choice.line);
            result.kind = ScanResult::Kind::chosen;
            if (search.wildcard) break;
        }
        if (choice.named) named = std::move(choice.named);
        if (choice.list_ended) break;
    }
    if (named) result.line = std::move(*named);
    return result;
}

namespace {

// Where a run of whole lines lies in the file, to be read again.
struct RunPlace {
    long long offset;
    std::size_t length;
};

// A wildcard text ranks the list's order: one pass.
bool wildcard_candidates(BlockReader& reader, RunSearch& lines, const CandidateSink& take)
{
    while (std::optional<std::string_view> run = reader.next()) {
        lines.begin_run(*run);
        if (!lines.each(*run, take)) return false;
    }
    return true;
}

// A plain text ranks the last accepted line first. One pass finds the runs
// that hold an accepted line and keeps only where they lie; then those runs
// are read again from the last, each one's lines handed out from its end.
// Memory is one block and a place for each run with a match, whatever share
// of the list is accepted.
void plain_candidates(File& list, BlockReader& reader, RunSearch& lines, std::size_t block_size,
                      const CandidateSink& take)
{
    std::vector<RunPlace> places;
    while (std::optional<std::string_view> run = reader.next()) {
        lines.begin_run(*run);
        if (lines.last(*run)) places.push_back({reader.offset_of(*run), run->size()});
    }
    CheckedBuffer again(block_size);
    std::vector<std::string_view> found;
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        const std::optional<std::size_t> got = list.read_fully_at(place->offset, again.span().first(place->length));
        if (!got || *got != place->length) return;
        const std::string_view run(again.data(), place->length);
        found.clear();
        lines.begin_run(run);
        lines.each(run, [&](std::string_view line) {
            found.push_back(line);
            return true;
        });
        for (auto line = found.rbegin(); line != found.rend(); ++line)
            if (!take(*line)) return;
    }
}

// for_each_candidate under the usual rule.
CandidateScan each_ranked(const std::string& host_path, const PreparedSearch& search, const CandidateSink& take,
                          ScanOptions options)
{
    std::optional<File> list = File::open(host_path, File::Access::read);
    if (!list) return CandidateScan::missing;
    const std::size_t block_size = std::max(options.block_size, scan_block_minimum());
    BlockReader reader(*list, block_size);
    RunSearch lines(search, options.instructions);
    if (search.wildcard) wildcard_candidates(reader, lines, take);
    else plain_candidates(*list, reader, lines, block_size, take);
    return CandidateScan::read;
}

}  // namespace

CandidateScan for_each_candidate(const std::string& host_path, const PreparedSearch& search, const CandidateSink& take,
                                 ScanOptions options)
{
    if (search.wildcard || !search.prefer_exact) return each_ranked(host_path, search, take, options);
    // The lines whose last name is the text first, then the others: the
    // list is read for each.
    std::string scratch;
    bool stopped = false;
    const auto those = [&](bool named) {
        return each_ranked(host_path, search, [&](std::string_view line) {
            if (last_name_is_text(line, search, scratch) != named) return true;
            stopped = !take(line);
            return !stopped;
        }, options);
    };
    const CandidateScan read = those(true);
    return read == CandidateScan::missing || stopped ? read : those(false);
}
