// Where a block of list lines may hold a match. A probe knows one or two
// bytes that every occurrence of the search's folded text must have (at a
// fixed distance apart) and finds them in the block as it lies in memory, so
// the scan looks for a line's bounds only around a candidate. A probe never
// misses a line that matches; the matcher decides each candidate's line.
#pragma once
#include <cstddef>

#include "search/search_text.h"

// A byte of the line that passes when (byte | mask) == value: a mask of 0x20
// lets both cases of a letter through.
struct ProbeByte {
    unsigned char value = 0;
    unsigned char mask = 0;
    bool passes(unsigned char byte) const { return static_cast<unsigned char>(byte | mask) == value; }
};

// The instructions a probe may use: the best the processor has (AVX-512 with
// its byte instructions, or AVX2, where a run-time check finds them, else
// SSE2, the x86-64 baseline), or fewer, so that a test can check every path
// on one machine.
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

private:
    const char* first_candidate(const char* from, const char* end) const;
    const char* last_candidate(const char* from, const char* end) const;
    const char* first_one_name_line(const char* from, const char* end) const;
    const char* last_one_name_line(const char* from, const char* end) const;

    bool passes_at(const char* p) const
    {
        return first_.passes(static_cast<unsigned char>(p[0])) &&
               second_.passes(static_cast<unsigned char>(p[distance_]));
    }

    bool every_line_ = true;
    bool one_name_lines_ = false;
    ProbeByte first_;
    ProbeByte second_;  // distance_ bytes after the first; the first itself when distance_ is 0
    std::size_t distance_ = 0;
    bool avx512_ = false;  // the processor has AVX-512 BW and the probe may use it
    bool avx2_ = false;    // the same for AVX2
    bool sse2_ = false;
};
