#include "search/matcher.h"

#include <cstring>

#include "platform/byte_search.h"
#include "search/case_fold.h"
#include "search/simd/kernels.h"

namespace {

bool equal_folded(const unsigned char* at, const unsigned char* folded, int n)
{
    for (int i = 0; i < n; ++i)
        if (fold_case(at[i]) != folded[i]) return false;
    return true;
}

// The first start in first..last_start where the folded text occurs, or -1;
// the line is readable up to last_start + n. Candidates are the positions of
// the text's first character with bit 0x20 set (which folds A to Z and lets
// only a few false candidates through); the exact comparison decides.
int find_folded(std::string_view line, int first, int last_start, std::string_view folded)
{
    const int n = static_cast<int>(folded.size());
    if (first > last_start) return -1;
    if (n == 0) return first;
    const auto* l = reinterpret_cast<const unsigned char*>(line.data());
    const auto* t = reinterpret_cast<const unsigned char*>(folded.data());
    const auto wanted = static_cast<unsigned char>(t[0] | 0x20);
    const unsigned char* stop = l + last_start + 1;
    for (const unsigned char* p = l + first; (p = find_either_case(p, stop, wanted)); ++p)
        if (equal_folded(p, t, n)) return static_cast<int>(p - l);
    return -1;
}

// Index of the first backslash after the leading one, or the line's length.
int first_inner_backslash(std::string_view line)
{
    const int length = static_cast<int>(line.size());
    if (length < 2) return length;
    const void* at = std::memchr(line.data() + 1, '\\', line.size() - 1);
    return at ? static_cast<int>(static_cast<const char*>(at) - line.data()) : length;
}

}  // namespace

bool plain_line_matches(std::string_view line, const PreparedSearch& s)
{
    const int length = static_cast<int>(line.size());
    const int n = static_cast<int>(s.text.size());
    if (length < n) return false;
    if (n == 0 && !s.anchored) return true;  // the empty text lies in every last name
    const char* last = find_last_char(line.data(), line.size(), '\\');
    const int last_backslash = last ? static_cast<int>(last - line.data()) : -1;
    // A text without a backslash can only lie wholly inside the last name.
    int first = s.spans_names ? last_backslash - n + 1 : last_backslash + 1;
    if (first < 0) first = 0;
    int last_start = length - n;
    if (s.anchored) {
        const int inner = first_inner_backslash(line);
        if (inner < length && inner - 1 < last_start) last_start = inner - 1;
    }
    return find_folded(line, first, last_start, s.text) >= 0;
}

bool wildcard_line_matches(std::string_view line, const PreparedSearch& s)
{
    const int length = static_cast<int>(line.size());
    int pos = 0;
    int start = 0;  // an empty first piece leaves the match starting at the line's beginning
    for (int k = 0; k < segment_count && !s.segments[static_cast<std::size_t>(k)].empty(); ++k) {
        const std::string& segment = s.segments[static_cast<std::size_t>(k)];
        const int p = find_folded(line, pos, length - static_cast<int>(segment.size()), segment);
        if (p < 0) return false;
        if (k == 0) start = p;
        pos = p + static_cast<int>(segment.size());
    }
    return !s.anchored || start == 0 || first_inner_backslash(line) > start;
}

bool line_matches(std::string_view line, const PreparedSearch& search, std::string& scratch)
{
    if (search.folding == Folding::unicode) {
        fold_utf8(line, scratch);
        line = scratch;
    }
    return search.wildcard ? wildcard_line_matches(line, search) : plain_line_matches(line, search);
}

bool last_name_is_text(std::string_view line, const PreparedSearch& search, std::string& scratch)
{
    if (search.wildcard || search.spans_names) return false;
    if (search.folding == Folding::unicode) {
        fold_utf8(line, scratch);
        line = scratch;
    }
    const char* last = find_last_char(line.data(), line.size(), '\\');
    const std::string_view name = last ? line.substr(static_cast<std::size_t>(last - line.data()) + 1) : line;
    return name.size() == search.text.size() &&
           equal_folded(reinterpret_cast<const unsigned char*>(name.data()),
                        reinterpret_cast<const unsigned char*>(search.text.data()), static_cast<int>(name.size()));
}
