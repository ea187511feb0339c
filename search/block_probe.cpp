#include "search/block_probe.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/processor.h"
#include "search/case_fold.h"

namespace {

// The byte of a folded text as the probe wants it: a letter passes in
// either case, anything else only as itself (A to Z folding changes letters only).
ProbeByte ascii_probe_byte(unsigned char folded)
{
    const bool letter = folded >= 'a' && folded <= 'z';
    return {folded, static_cast<unsigned char>(letter ? 0x20 : 0)};
}

// What a matching line must hold: a plain text, or a wildcard text's pieces
// before its first empty one.
std::vector<std::string_view> required_texts(const PreparedSearch& search)
{
    if (!search.wildcard) return {search.text};
    std::vector<std::string_view> pieces;
    for (const std::string& piece : search.segments) {
        if (piece.empty()) break;
        pieces.push_back(piece);
    }
    return pieces;
}

// A byte that every form of a folded character holds in its UTF-8 form, at
// its first or its last byte, with how much it narrows a scan: a
// continuation byte is rarer than a lead byte, and both are rarer than ASCII.
struct Slot {
    std::size_t offset = 0;     // in the run of characters it was found in
    std::size_t character = 0;  // where its character begins in the text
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

int rank_of(const ProbeByte& byte, bool last)
{
    if (byte.value < 0x80) return 0;
    return (last ? 3 : 1) + (byte.mask == 0 ? 1 : 0);
}

// The characters of a folded text in runs whose byte offsets are the same in
// every form a name may hold: a run ends before a character whose forms
// differ in length (the Kelvin sign is three bytes, the k it folds to one)
// and at a byte that begins no character. The slots of each run, in order.
std::vector<std::vector<Slot>> runs_of_slots(std::string_view text)
{
    std::vector<std::vector<Slot>> runs(1);
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<DecodedChar> c = decode_utf8(text.substr(i));
        if (!c) {
            runs.emplace_back();
            run_start = ++i;
            continue;
        }
        std::vector<std::string> forms;
        for (char32_t form : forms_folding_to(c->code)) forms.push_back(encode_utf8(form));
        const bool fixed =
            std::all_of(forms.begin(), forms.end(), [&](const std::string& form) { return form.size() == c->length; });
        if (!fixed) {
            runs.emplace_back();  // the character stands alone: its first byte is still where it begins
            run_start = i;
        }
        for (bool last : {false, true}) {
            if (!fixed && last) continue;
            if (std::optional<ProbeByte> byte = byte_shared_by(forms, last)) {
                const std::size_t at = i + (last ? c->length - 1 : 0);
                runs.back().push_back({at - run_start, i, *byte, rank_of(*byte, last)});
            }
        }
        i += c->length;
        if (!fixed) {
            runs.emplace_back();
            run_start = i;
        }
    }
    return runs;
}

// The best slot of all, and beside it the best slot of another character of
// its run (the other byte of the same character would add little).
struct UnicodeProbe {
    Slot first;
    std::optional<Slot> second;
};

std::size_t apart(const Slot& a, const Slot& b)
{
    return a.offset > b.offset ? a.offset - b.offset : b.offset - a.offset;
}

std::optional<UnicodeProbe> unicode_probe(const PreparedSearch& search)
{
    std::vector<std::vector<Slot>> runs;
    for (std::string_view text : required_texts(search))
        for (std::vector<Slot>& run : runs_of_slots(text)) runs.push_back(std::move(run));
    const std::vector<Slot>* best_run = nullptr;
    const Slot* best = nullptr;
    for (const std::vector<Slot>& run : runs)
        for (const Slot& slot : run)
            if (!best || slot.rank > best->rank) best = &slot, best_run = &run;
    if (!best) return std::nullopt;
    UnicodeProbe probe{*best, std::nullopt};
    for (const Slot& slot : *best_run) {
        if (slot.character == best->character) continue;
        if (!probe.second || slot.rank > probe.second->rank ||
            (slot.rank == probe.second->rank && apart(slot, *best) > apart(*probe.second, *best)))
            probe.second = slot;
    }
    if (probe.second && probe.second->offset < probe.first.offset) std::swap(probe.first, *probe.second);
    return probe;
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAZ_PROBE_AVX2 1
// Sixty-four positions at a time, where the processor has AVX2 (checked at
// run time: SSE2 is all that every x86-64 processor has).
struct AvxProbe {
    __m256i first_value, first_mask, second_value, second_mask;
    std::size_t distance;

    __attribute__((target("avx2"))) __m256i hits(const char* p) const
    {
        const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first_mask);
        const __m256i b =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + distance)), second_mask);
        return _mm256_and_si256(_mm256_cmpeq_epi8(a, first_value), _mm256_cmpeq_epi8(b, second_value));
    }
    __attribute__((target("avx2"))) static std::uint64_t bits(__m256i low, __m256i high)
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    }
};

__attribute__((target("avx2"))) AvxProbe avx_probe(const ProbeByte& first, const ProbeByte& second,
                                                   std::size_t distance)
{
    return {_mm256_set1_epi8(static_cast<char>(first.value)), _mm256_set1_epi8(static_cast<char>(first.mask)),
            _mm256_set1_epi8(static_cast<char>(second.value)), _mm256_set1_epi8(static_cast<char>(second.mask)),
            distance};
}

// The first passing position below starts, from i on, in whole windows of
// 64; i is left where the windows ended.
__attribute__((target("avx2"))) const char* first_avx2(const char* from, std::size_t starts, std::size_t& i,
                                                       const ProbeByte& first, const ProbeByte& second,
                                                       std::size_t distance)
{
    const AvxProbe probe = avx_probe(first, second, distance);
    for (; i + 64 <= starts; i += 64) {
        const __m256i low = probe.hits(from + i);
        const __m256i high = probe.hits(from + i + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        return from + i + static_cast<std::size_t>(__builtin_ctzll(AvxProbe::bits(low, high)));
    }
    return nullptr;
}

// The last passing position below starts, in whole windows of 64 downwards;
// starts is left where the windows ended.
__attribute__((target("avx2"))) const char* last_avx2(const char* from, std::size_t& starts, const ProbeByte& first,
                                                      const ProbeByte& second, std::size_t distance)
{
    const AvxProbe probe = avx_probe(first, second, distance);
    for (; starts >= 64; starts -= 64) {
        const char* window = from + starts - 64;
        const __m256i low = probe.hits(window);
        const __m256i high = probe.hits(window + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        return window + 63 - static_cast<std::size_t>(__builtin_clzll(AvxProbe::bits(low, high)));
    }
    return nullptr;
}

bool has_avx2() { return processor_has_avx2(); }
#else
bool has_avx2() { return false; }
#endif

}  // namespace

BlockProbe BlockProbe::for_search(const PreparedSearch& search, ProbeInstructions instructions)
{
    BlockProbe probe;
    probe.avx2_ = instructions == ProbeInstructions::best && has_avx2();
    probe.sse2_ = instructions != ProbeInstructions::portable;
    if (search.folding == Folding::unicode) {
        const std::optional<UnicodeProbe> found = unicode_probe(search);
        if (!found) return probe;
        probe.every_line_ = false;
        probe.first_ = probe.second_ = found->first.byte;
        if (found->second) {
            probe.second_ = found->second->byte;
            probe.distance_ = found->second->offset - found->first.offset;
        }
        return probe;
    }
    // A wildcard text is known by its longest piece.
    std::string_view text;
    for (std::string_view required : required_texts(search))
        if (required.size() > text.size()) text = required;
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
#if defined(KAZ_PROBE_AVX2)
    if (avx2_)
        if (const char* hit = first_avx2(from, starts, i, first_, second_, distance_)) return hit;
#endif
#if defined(__SSE2__)
    const WideProbe w = wide(first_, second_, distance_);
    for (; sse2_ && i + 16 <= starts; i += 16)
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
#if defined(KAZ_PROBE_AVX2)
    if (avx2_)
        if (const char* hit = last_avx2(from, starts, first_, second_, distance_)) return hit;
#endif
#if defined(__SSE2__)
    const WideProbe w = wide(first_, second_, distance_);
    for (; sse2_ && starts >= 16; starts -= 16)
        if (const unsigned hits = w.at(from + starts - 16))
            return from + starts - 16 + static_cast<std::size_t>(31 - __builtin_clz(hits));
#endif
    for (; starts > 0; --starts)
        if (passes_at(from + starts - 1)) return from + starts - 1;
    return nullptr;
}
