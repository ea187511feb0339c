#include "search/block_probe.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/case_fold.h"

namespace {

// The byte of a folded text as the probe wants it: a letter passes in
// either case, anything else only as itself (A to Z folding changes letters only).
ProbeByte ascii_probe_byte(unsigned char folded)
{
    const bool letter = folded >= 'a' && folded <= 'z';
    return {folded, static_cast<unsigned char>(letter ? 0x20 : 0)};
}

// The pieces a wildcard line must hold: those before the first empty one.
std::string_view longest_piece(const PreparedSearch& search)
{
    std::string_view longest;
    for (const std::string& piece : search.segments) {
        if (piece.empty()) break;
        if (piece.size() > longest.size()) longest = piece;
    }
    return longest;
}

// One byte that every form of a folded character holds in its UTF-8 form,
// at its first or its last byte, with how much it narrows a scan: a
// continuation byte is rarer than a lead byte, and both are rarer than ASCII.
struct CharProbe {
    ProbeByte byte;
    int rank = -1;
};

std::optional<ProbeByte> byte_shared_by(const std::vector<std::string>& forms, bool last)
{
    auto byte_of = [last](const std::string& form) {
        return static_cast<unsigned char>(last ? form.back() : form.front());
    };
    const unsigned char first = byte_of(forms.front());
    for (unsigned char mask : {0x00, 0x20}) {
        const auto value = static_cast<unsigned char>(first | mask);
        if (std::all_of(forms.begin(), forms.end(), [&](const std::string& form) {
                return static_cast<unsigned char>(byte_of(form) | mask) == value;
            }))
            return ProbeByte{value, mask};
    }
    return std::nullopt;
}

CharProbe probe_for_char(char32_t folded)
{
    std::vector<std::string> forms;
    for (char32_t form : forms_folding_to(folded)) forms.push_back(encode_utf8(form));
    CharProbe best;
    for (bool last : {true, false}) {
        const std::optional<ProbeByte> byte = byte_shared_by(forms, last);
        if (!byte) continue;
        int rank = 0;
        if (byte->value >= 0x80) rank = (last ? 3 : 1) + (byte->mask == 0 ? 1 : 0);
        if (rank > best.rank) best = {*byte, rank};
    }
    return best;
}

// The best probe over the valid characters of the folded texts; bytes that
// begin no character are passed by, as the folding passed them through.
CharProbe unicode_probe(const PreparedSearch& search)
{
    std::vector<std::string_view> texts;
    if (search.wildcard) {
        for (const std::string& piece : search.segments) {
            if (piece.empty()) break;
            texts.push_back(piece);
        }
    } else {
        texts.push_back(search.text);
    }
    CharProbe best;
    for (std::string_view text : texts) {
        for (std::size_t i = 0; i < text.size();) {
            const std::optional<DecodedChar> c = decode_utf8(text.substr(i));
            if (!c) {
                ++i;
                continue;
            }
            const CharProbe probe = probe_for_char(c->code);
            if (probe.rank > best.rank) best = probe;
            i += c->length;
        }
    }
    return best;
}

#if defined(__SSE2__)
// Sixteen positions at a time: bit i is set where position i passes.
struct WideProbe {
    __m128i first_value, first_mask, second_value, second_mask;
    std::size_t distance;
    unsigned at(const char* p) const
    {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first_mask);
        __m128i hits = _mm_cmpeq_epi8(a, first_value);
        if (distance != 0) {
            const __m128i b =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + distance)), second_mask);
            hits = _mm_and_si128(hits, _mm_cmpeq_epi8(b, second_value));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
};

WideProbe wide(const ProbeByte& first, const ProbeByte& second, std::size_t distance)
{
    return {_mm_set1_epi8(static_cast<char>(first.value)), _mm_set1_epi8(static_cast<char>(first.mask)),
            _mm_set1_epi8(static_cast<char>(second.value)), _mm_set1_epi8(static_cast<char>(second.mask)), distance};
}
#endif

}  // namespace

BlockProbe BlockProbe::for_search(const PreparedSearch& search)
{
    BlockProbe probe;
    if (search.folding == Folding::unicode) {
        const CharProbe found = unicode_probe(search);
        if (found.rank < 0) return probe;
        probe.every_line_ = false;
        probe.first_ = probe.second_ = found.byte;
        return probe;
    }
    const std::string_view text = search.wildcard ? longest_piece(search) : std::string_view(search.text);
    if (text.empty()) return probe;
    probe.every_line_ = false;
    probe.first_ = ascii_probe_byte(static_cast<unsigned char>(text.front()));
    probe.second_ = ascii_probe_byte(static_cast<unsigned char>(text.back()));
    probe.distance_ = text.size() - 1;
    return probe;
}

const char* BlockProbe::find_first(const char* from, const char* end) const
{
    if (end - from <= static_cast<std::ptrdiff_t>(distance_)) return nullptr;
    const std::size_t starts = static_cast<std::size_t>(end - from) - distance_;
    std::size_t i = 0;
#if defined(__SSE2__)
    const WideProbe w = wide(first_, second_, distance_);
    for (; i + 16 <= starts; i += 16)
        if (const unsigned hits = w.at(from + i)) return from + i + static_cast<std::size_t>(__builtin_ctz(hits));
#endif
    for (; i < starts; ++i)
        if (passes_at(from + i)) return from + i;
    return nullptr;
}

const char* BlockProbe::find_last(const char* from, const char* end) const
{
    if (end - from <= static_cast<std::ptrdiff_t>(distance_)) return nullptr;
    std::size_t starts = static_cast<std::size_t>(end - from) - distance_;
#if defined(__SSE2__)
    const WideProbe w = wide(first_, second_, distance_);
    for (; starts >= 16; starts -= 16)
        if (const unsigned hits = w.at(from + starts - 16))
            return from + starts - 16 + static_cast<std::size_t>(31 - __builtin_clz(hits));
#endif
    for (; starts > 0; --starts)
        if (passes_at(from + starts - 1)) return from + starts - 1;
    return nullptr;
}
