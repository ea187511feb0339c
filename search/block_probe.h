// Where a block of list lines may hold a match. A probe knows one or two
// bytes that every occurrence of the search's folded text must have (at a
// fixed distance apart) and finds them in the block as it lies in memory, so
// the scan looks for a line's bounds only around a candidate. A probe never
// misses a line that matches; the matcher decides each candidate's line.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "search/search_text.h"

struct ProbeKernels;

// A byte of the line that passes when (byte | mask) == value: a mask of 0x20
// lets both cases of a letter through.
struct ProbeByte {
    unsigned char value = 0;
    unsigned char mask = 0;
    bool passes(unsigned char byte) const { return static_cast<unsigned char>(byte | mask) == value; }
    bool operator==(const ProbeByte&) const = default;
};

// The two bytes a probe looks for, distance bytes apart (the first twice
// when distance is 0).
struct ProbePair {
    ProbeByte first;
    ProbeByte second;
    std::size_t distance = 0;
    bool passes_at(const char* p) const
    {
        return first.passes(static_cast<unsigned char>(p[0])) && second.passes(static_cast<unsigned char>(p[distance]));
    }
    bool operator==(const ProbePair&) const = default;
};

// The instructions a probe may use: the best the processor has (on x86-64,
// AVX-512 with its byte instructions, or AVX2, where a run-time check finds
// them, else SSE2, its baseline), or fewer, so that a test can check every
// path on one machine. On processors the build has no set for, every choice
// is the portable loops.
enum class ProbeInstructions { best, avx2, sse2, portable };

class BlockProbe {
public:
    // Texts are known by two of their bytes a fixed distance apart: the
    // rarest pair of a plain text or of any piece of a wildcard text (a
    // matching line holds every piece); under Unicode folding, bytes that
    // every form of the text's characters holds. A text that leaves nothing
    // to look for (empty, or a wildcard with an empty first piece) makes
    // every line a candidate.
    static BlockProbe for_search(const PreparedSearch& search,
                                 ProbeInstructions instructions = ProbeInstructions::best);

    // Whether every line is a candidate, and the probe need not be asked.
    bool every_line() const { return every_line_ && !one_name_lines_; }

    // The first candidate position p in [from, end) whose probed bytes lie
    // before end, or nullptr. from begins a line, end ends one (or the
    // list). A plain text anchored in the top-level name and holding no
    // backslash can only match a line of one name ("\NAME"): for it a
    // candidate is where such a line begins, and only a line that holds a
    // candidate of its bytes counts.
    const char* find_first(const char* from, const char* end) const;
    // The last such position, or nullptr.
    const char* find_last(const char* from, const char* end) const;

    // Whether the probe has pairs of bytes to choose from (one for each
    // piece of a wildcard text), and the choice: the pair that stops least
    // often in [from, end), a run of the list. Any of them finds every line
    // that matches.
    bool has_choice() const { return pairs_.size() > 1; }
    void prefer_rarest_in(const char* from, const char* end);

private:
    const char* first_candidate(const char* from, const char* end) const;
    const char* first_passing(const ProbePair& pair, const char* from, const char* end) const;
    const char* last_candidate(const char* from, const char* end) const;
    const char* first_one_name_line(const char* from, const char* end) const;
    const char* last_one_name_line(const char* from, const char* end) const;
    bool holds_candidate(const char* line, const char* line_end) const;
    const ProbeKernels* line_kernels() const;

    bool every_line_ = true;
    bool one_name_lines_ = false;
    ProbePair pair_;
    std::vector<ProbePair> pairs_;                  // where has_choice(), those pair_ is chosen from
    std::span<const ProbeKernels* const> kernels_;  // the instruction sets to use, widest first
};
