#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dirlist/dirlist.h"
#include "driver/run_state.h"
#include "search/search.h"

namespace {

// Large enough that reading a big list costs few system calls.
constexpr std::size_t scan_buffer_size = 64 * 1024;

bool equal_folded(const unsigned char* at, const unsigned char* folded, int n)
{
    for (int i = 0; i < n; ++i)
        if (fold_case(at[i]) != folded[i]) return false;
    return true;
}

// The first position from..to where the folded text occurs, or -1; the
// line is readable up to to + n. Candidates are the positions of the text's
// first character with bit 0x20 set (which folds A to Z and lets only a few
// false candidates through); the exact comparison decides.
int find_from(const char* line, int from, int to, const char* folded, int n)
{
    if (from > to) return -1;
    if (n == 0) return from;
    const auto* l = reinterpret_cast<const unsigned char*>(line);
    const auto* t = reinterpret_cast<const unsigned char*>(folded);
    const unsigned char first = static_cast<unsigned char>(t[0] | 0x20);
#if defined(__SSE2__)
    // Sixteen candidates at a time; a window never reaches outside the line.
    const int end = to + n;
    if (end >= 16) {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(first));
        const __m128i bit = _mm_set1_epi8(0x20);
        for (int base = from; base <= to; base += 16) {
            const int window = base + 16 <= end ? base : end - 16;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + window));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, bit), wanted)));
            mask &= ~0u << (base - window);
            if (to - window < 15) mask &= (1u << (to - window + 1)) - 1;
            for (; mask; mask &= mask - 1) {
                const int p = window + __builtin_ctz(mask);
                if (equal_folded(l + p, t, n)) return p;
            }
        }
        return -1;
    }
#endif
    for (int p = from; p <= to; ++p)
        if (static_cast<unsigned char>(l[p] | 0x20) == first && equal_folded(l + p, t, n)) return p;
    return -1;
}

// Index of the first backslash after the leading one, or length when none.
int first_inner_backslash(const char* line, int length)
{
    if (length < 2) return length;
    const void* at = std::memchr(line + 1, '\\', static_cast<std::size_t>(length - 1));
    return at ? static_cast<int>(static_cast<const char*>(at) - line) : length;
}

TextStream* open_list(const char* list_name)
{
    TextStream* list = text_open(list_name, "rt");
    if (list) return list;
    compile_list(list_name[1] == ':' ? list_name[0] : 0);
    list = text_open(list_name, "rt");
    if (list) return list;
    char host[kaz_path_size];
    std::printf("KAZ: couldn't read directory list '%s'\n", make_host_path(list_name, host, sizeof host) ? host : list_name);
    std::exit(0);
}

// Skips what is left of a line that did not fit the line buffer.
void skip_rest_of_line(TextStream* list, char* line)
{
    std::size_t got;
    while ((got = text_read_line(list, line, kaz_path_size)) > 0 && line[got - 1] != '\n') {}
}

}  // namespace

bool plain_line_matches(const char* line, int length, const PreparedSearch& s)
{
    const int n = s.n;
    if (length < n) return false;
    // The match must reach past the line's last backslash, into its last name.
    const char* last = find_last_char(line, static_cast<std::size_t>(length), '\\');
    const int last_backslash = last ? static_cast<int>(last - line) : -1;
    // A text without a backslash can only lie wholly inside the last name.
    int from = s.backslash ? last_backslash - n + 1 : last_backslash + 1;
    if (from < 0) from = 0;
    int to = length - n;
    // Anchored: a match after position 0 must begin inside the top-level name.
    if (run.anchor_flag) {
        int inner = first_inner_backslash(line, length);
        if (inner < length && inner - 1 < to) to = inner - 1;
    }
    return find_from(line, from, to, s.working, n) >= 0;
}

bool wildcard_line_matches(const char* line, int length, const PreparedSearch& s)
{
    int pos = 0;
    int start = 0;  // an empty first segment leaves the match starting at the line's beginning
    for (int k = 0; k < segment_count && s.segment_lengths[k] > 0; ++k) {
        const int m = s.segment_lengths[k];
        const int p = find_from(line, pos, length - m, s.segments[k], m);
        if (p < 0) return false;
        if (k == 0) start = p;
        pos = p + m;
    }
    return !run.anchor_flag || start == 0 || first_inner_backslash(line, length) > start;
}

void scan_list(const char* list_name, const PreparedSearch& s, char* line, char* result)
{
    result[0] = '\0';
    run.list_stream = open_list(list_name);
    text_set_buffer(run.list_stream, scan_buffer_size);
    std::size_t got;
    while ((got = text_read_line(run.list_stream, line, kaz_path_size)) > 0) {
        int length = static_cast<int>(got);
        if (line[length - 1] == '\n') {
            line[--length] = '\0';
        } else if (got == kaz_path_size - 1) {
            // Longer than any path: never chosen, and never chosen cut short.
            skip_rest_of_line(run.list_stream, line);
            continue;
        }
        // Otherwise this is a last line without a break; all of it is the path.
        if (length == 0) continue;
        if (s.wildcard) {
            if (wildcard_line_matches(line, length, s)) {
                std::memcpy(result, line, static_cast<std::size_t>(length) + 1);
                break;
            }
        } else if (plain_line_matches(line, length, s)) {
            std::memcpy(result, line, static_cast<std::size_t>(length) + 1);
        }
    }
    text_close(run.list_stream);
    run.list_stream = nullptr;
}
