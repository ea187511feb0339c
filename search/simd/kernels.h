// What the instruction sets of a processor do for the scan: the hot loops
// of a probe (search/block_probe.h) over whole windows of a block, and the
// matcher's search for a text's first byte. The build picks the files for
// the processor it compiles for (search/simd/x86*.cpp on x86-64,
// search/simd/generic.cpp elsewhere), so the logic holds no test of the
// processor; the portable loops of the probe stay in block_probe.cpp, and
// every set leaves to them what its windows do not cover.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "listformat/list_format.h"
#include "search/block_probe.h"

// One instruction set's loops. Each goes over whole windows only and says
// where it stopped, so that a narrower set, or the portable loop, goes on
// from there.
struct ProbeKernels {
    // The first position from + j (i <= j < starts) where the pair passes,
    // reading up to from + starts + pair.distance; i is left where the
    // windows ended.
    const char* (*first)(const char* from, std::size_t starts, std::size_t& i, const ProbePair& pair);
    // The last position from + j (j < starts) where the pair passes; starts
    // is left where the windows ended.
    const char* (*last)(const char* from, std::size_t& starts, const ProbePair& pair);
    // The first or the last line of one name ("\NAME") in [from, end),
    // where from begins a line and end ends one (or the list), whatever
    // text is searched: where it begins (its backslash), with line_end set
    // to its line feed (or end), or nullptr. They cover the whole range, the
    // bytes past the last whole window too. Null where the set has none.
    const char* (*first_one_name_line)(const char* from, const char* end, const char*& line_end);
    const char* (*last_one_name_line)(const char* from, const char* end, const char*& line_end);
    // Whether [from, end) holds a byte by which a name can fail
    // may_be_chosen (listformat/list_format.h): one of names_fail_by, or a
    // backslash before one of after_a_backslash_names_fail_by. It covers
    // the whole range. Null where the set has none.
    bool (*holds_bytes_names_fail_by)(const char* from, const char* end);
};

// The same, a byte at a time: what the sets' functions leave after their
// windows.
inline bool holds_bytes_names_fail_by_one_at_a_time(const char* from, const char* end)
{
    for (const char* p = from; p < end; ++p) {
        if (names_fail_by.find(*p) != std::string_view::npos) return true;
        if (*p == '\\' && p + 1 < end && after_a_backslash_names_fail_by.find(p[1]) != std::string_view::npos)
            return true;
    }
    return false;
}

// The sets a probe uses for instructions on this processor, widest first;
// none where only the portable loops serve.
std::span<const ProbeKernels* const> probe_kernels(ProbeInstructions instructions);

// The first byte b in [begin, end) with (b | 0x20) == wanted, or nullptr;
// reads nothing outside the range.
const unsigned char* find_either_case(const unsigned char* begin, const unsigned char* end, unsigned char wanted);
