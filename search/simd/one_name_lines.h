// Lines of one name ("\NAME": a backslash at the start of the line and
// none after it) found 64 bytes at a time from the bit masks of a window's
// line feeds and backslashes, whatever instructions made the masks. A line
// begins after a line feed; its first name runs from its backslash to the
// next separator, and the line has one name where that separator is the
// line feed. Adding each first name's start bit to the mask of name bytes
// carries through the name and lands on its separator: one addition tells
// every first name of a window, and only lines whose landing is a line feed
// are looked at further. The bytes past the last whole window are read one
// by one. Which text is searched does not matter here: the probe then asks
// whether such a line holds its bytes.
#pragma once
#include <cstdint>

// Bit i stands for byte i of the window.
struct WindowBits {
    std::uint64_t line_feeds;
    std::uint64_t backslashes;
};

namespace one_name_lines_detail {

inline int highest(std::uint64_t bits) { return 63 - __builtin_clzll(bits); }
inline std::uint64_t below(int bit) { return (std::uint64_t{1} << bit) - 1; }

// Where the first name of the line that ends at line_end began: the
// backslash before it.
inline const char* start_of(const char* line_end)
{
    const char* q = line_end;
    while (*--q != '\\') {
    }
    return q;
}

}  // namespace one_name_lines_detail

// The first line of one name in [from, end), from begins a line: windows
// upward from from, each following the last, then the rest. What passes from
// one window to the next is whether a line begins at the next one's first
// byte and whether a first name runs on into it.
class OneNameLinesForward {
public:
    // The window of 64 bytes at p: the first line of one name whose line
    // feed lies in it, or nullptr.
    [[gnu::always_inline]] const char* window(const char* p, WindowBits bits, const char*& line_end)
    {
        using namespace one_name_lines_detail;
        const std::uint64_t starts = bits.backslashes & (bits.line_feeds << 1 | begins_line_);
        std::uint64_t sum;
        const bool over = __builtin_add_overflow(~(bits.line_feeds | bits.backslashes), starts << 1, &sum);
        const bool over_again = __builtin_add_overflow(sum, name_runs_on_, &sum);
        const std::uint64_t ends = sum & bits.line_feeds;
        name_runs_on_ = (over | over_again) | starts >> 63;
        begins_line_ = bits.line_feeds >> 63;
        if (__builtin_expect(ends != 0, 0)) {
            line_end = p + __builtin_ctzll(ends);
            return start_of(line_end);
        }
        return nullptr;
    }

    // The bytes [p, end) after the windows.
    const char* rest(const char* p, const char* end, const char*& line_end) const
    {
        using namespace one_name_lines_detail;
        bool in_first_name = name_runs_on_ != 0;
        bool at_line_start = begins_line_ != 0;
        for (; p < end; ++p) {
            if (in_first_name) {
                if (*p == '\n') return line_end = p, start_of(p);
                if (*p == '\\') in_first_name = false;
            } else if (at_line_start && *p == '\\') {
                in_first_name = true;
            }
            at_line_start = *p == '\n';
        }
        if (!in_first_name) return nullptr;
        line_end = end;  // end ends a line
        return start_of(end);
    }

private:
    std::uint64_t begins_line_ = 1;  // from begins a line
    std::uint64_t name_runs_on_ = 0;
};

// The last line of one name in [from, end), from begins a line and end
// ends one: windows downward from end, each below the last, then the rest.
// Each window is added up with the one above it, as one number of 128
// bits, so that a first name that runs on lands in the window above.
class OneNameLinesBackward {
public:
    OneNameLinesBackward(const char* from, const char* end) : from_(from), end_(end), upper_(end) {}

    // The window of 64 bytes at p (above from): the last line of one name
    // whose first name begins in it, or nullptr. A backslash at its first
    // byte is taken for a line start here; a find reads the byte before it.
    [[gnu::always_inline]] const char* window(const char* p, WindowBits bits, const char*& line_end)
    {
        using wide = unsigned __int128;
        const std::uint64_t starts = bits.backslashes & (bits.line_feeds << 1 | 1);
        const std::uint64_t names = ~(bits.line_feeds | bits.backslashes);
        wide sum;
        const bool over = __builtin_add_overflow(wide{upper_names_} << 64 | names, wide{starts} << 1, &sum);
        const wide ends = sum & (wide{upper_line_feeds_} << 64 | bits.line_feeds);
        if (__builtin_expect(over | (ends != 0), 0))
            if (const char* line = found(p, bits, line_end)) return line;
        upper_names_ = names;
        upper_line_feeds_ = bits.line_feeds;
        upper_ = p;
        return nullptr;
    }

    // The bytes [from, p) below the windows.
    const char* rest(const char* p, const char*& line_end) const
    {
        const char* last = nullptr;
        const char* open = nullptr;
        bool at_line_start = true;
        for (const char* q = from_; q < p; ++q) {
            if (open) {
                if (*q == '\n')
                    last = open, line_end = q, open = nullptr;
                else if (*q == '\\')
                    open = nullptr;
            } else if (at_line_start && *q == '\\') {
                open = q;
            }
            at_line_start = *q == '\n';
        }
        if (open)
            if (const char* upper_end = end_of_name(p)) return line_end = upper_end, open;
        return last;
    }

private:
    // The same window as window() saw it, exactly.
    const char* found(const char* p, WindowBits bits, const char*& line_end) const
    {
        using namespace one_name_lines_detail;
        using wide = unsigned __int128;
        const std::uint64_t starts = bits.backslashes & (bits.line_feeds << 1 | (p[-1] == '\n' ? 1 : 0));
        const std::uint64_t names = ~(bits.line_feeds | bits.backslashes);
        wide sum;
        const bool over = __builtin_add_overflow(wide{upper_names_} << 64 | names, wide{starts} << 1, &sum);
        const wide ends = sum & (wide{upper_line_feeds_} << 64 | bits.line_feeds);
        // A first name that runs on into the window above ends after every
        // line of this window; where it runs on through that window too, it
        // is followed byte by byte.
        if (const auto upper_ends = static_cast<std::uint64_t>(ends >> 64))
            return line_end = upper_ + __builtin_ctzll(upper_ends), p + highest(starts);
        if (over)
            if (const char* upper_end = end_of_name(upper_)) return line_end = upper_end, p + highest(starts);
        if (const auto own_ends = static_cast<std::uint64_t>(ends)) {
            const int e = highest(own_ends);
            line_end = p + e;
            return p + highest(starts & below(e));
        }
        return nullptr;
    }

    // Where the name bytes from q on end, when a line feed (or end) ends
    // them; nullptr when a backslash does.
    const char* end_of_name(const char* q) const
    {
        while (q < end_ && *q != '\n' && *q != '\\') ++q;
        return q == end_ || *q == '\n' ? q : nullptr;
    }

    const char* from_;
    const char* end_;
    // The window above, as the last window() saw it; at first, end, as if a
    // line feed stood there.
    const char* upper_;
    std::uint64_t upper_names_ = ~std::uint64_t{1};
    std::uint64_t upper_line_feeds_ = 1;
};

// The first and the last line of one name in [from, end) (the kernels'
// first_one_name_line and last_one_name_line), whole windows through
// window_bits, an instruction set's maker of a window's masks. An
// instruction set's kernel calls them from a function of its own target
// that inlines all it calls (flatten), so that its masks are made inline:
// these are compiled for no instruction set of their own.
template <typename WindowBitsAt>
inline const char* first_one_name_line_in(const char* from, const char* end, const char*& line_end,
                                          WindowBitsAt window_bits)
{
    OneNameLinesForward lines;
    const char* p = from;
    for (; end - p >= 64; p += 64)
        if (const char* line = lines.window(p, window_bits(p), line_end)) return line;
    return lines.rest(p, end, line_end);
}

template <typename WindowBitsAt>
inline const char* last_one_name_line_in(const char* from, const char* end, const char*& line_end,
                                         WindowBitsAt window_bits)
{
    OneNameLinesBackward lines(from, end);
    const char* p = end;
    for (; p - from > 64; p -= 64)  // each window above from: it reads the byte before it
        if (const char* line = lines.window(p - 64, window_bits(p - 64), line_end)) return line;
    return lines.rest(p, line_end);
}
