#include "search/block_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

#include "platform/byte_search.h"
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

// How often a folded byte turns up in the names of a list, roughly, in
// parts of a thousand: the letters of English words, digits, the usual
// separators. A probe for the two rarest bytes of a text stops at few
// places that are not a match.
unsigned commonness(unsigned char folded)
{
    static constexpr char letters[] = "etaoinsrldchumgpfwybvkjxqz";
    static constexpr unsigned letter_share[] = {95, 70, 65, 65, 62, 60, 58, 55, 40, 38, 34, 30, 28,
                                                27, 25, 24, 22, 15, 15, 14, 10, 8,  3,  3,  2,  2};
    static_assert(sizeof letters - 1 == sizeof letter_share / sizeof letter_share[0]);
    for (std::size_t i = 0; i + 1 < sizeof letters; ++i)
        if (static_cast<unsigned char>(letters[i]) == folded) return letter_share[i];
    if (folded >= '0' && folded <= '9') return folded <= '2' ? 25 : 12;
    if (folded == '\\') return 200;
    if (folded == ' ' || folded == '_' || folded == '-') return 20;
    return folded < 0x80 ? 5 : 3;
}

// The two bytes of the required texts (a plain text, or any piece of a
// wildcard: a matching line holds each) that a probe stops at least often:
// the pair whose bytes are rarest together, and of those the farthest apart.
struct AsciiPair {
    std::string_view text;
    std::size_t first = 0;
    std::size_t second = 0;
};

std::optional<AsciiPair> rarest_pair(const std::vector<std::string_view>& texts)
{
    std::optional<AsciiPair> best;
    unsigned long best_score = 0;
    for (std::string_view text : texts) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned long a = commonness(static_cast<unsigned char>(text[i]));
            for (std::size_t j = i; j < text.size(); ++j) {
                // A byte alone counts as a pair of itself with a common one.
                const unsigned long score = a * (j == i ? 100 : commonness(static_cast<unsigned char>(text[j])));
                const bool farther = best && score == best_score && j - i > best->second - best->first;
                if (!best || score < best_score || farther) {
                    best = AsciiPair{text, i, j};
                    best_score = score;
                }
            }
        }
    }
    return best;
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
// continuation byte is rarer than a lead byte, both are rarer than ASCII,
// and ASCII bytes are as rare as they are in names.
struct Slot {
    std::size_t offset = 0;     // in the run of characters it was found in
    std::size_t character = 0;  // where its character begins in the text
    ProbeByte byte;
    int rank = 0;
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
    if (byte.value < 0x80) return -static_cast<int>(commonness(byte.value));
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
#define KAZ_PROBE_X86 1  // the AVX2 and AVX-512 probes, chosen at run time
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
bool has_avx512() { return processor_has_avx512bw(); }

// Sixty-four positions in one step, where the processor has AVX-512 with
// its byte instructions: a compare gives the bits of the positions itself.
struct Avx512Probe {
    __m512i first_value, first_mask, second_value, second_mask;
    std::size_t distance;

    __attribute__((target("avx512bw"))) std::uint64_t hits(const char* p) const
    {
        const __m512i a = _mm512_or_si512(_mm512_loadu_si512(p), first_mask);
        const __m512i b = _mm512_or_si512(_mm512_loadu_si512(p + distance), second_mask);
        return _mm512_cmpeq_epi8_mask(a, first_value) & _mm512_cmpeq_epi8_mask(b, second_value);
    }
};

__attribute__((target("avx512bw"))) Avx512Probe avx512_probe(const ProbeByte& first, const ProbeByte& second,
                                                             std::size_t distance)
{
    return {_mm512_set1_epi8(static_cast<char>(first.value)), _mm512_set1_epi8(static_cast<char>(first.mask)),
            _mm512_set1_epi8(static_cast<char>(second.value)), _mm512_set1_epi8(static_cast<char>(second.mask)),
            distance};
}

// first_avx2 and last_avx2 with AVX-512.
__attribute__((target("avx512bw"))) const char* first_avx512(const char* from, std::size_t starts, std::size_t& i,
                                                             const ProbeByte& first, const ProbeByte& second,
                                                             std::size_t distance)
{
    const Avx512Probe probe = avx512_probe(first, second, distance);
    for (; i + 64 <= starts; i += 64)
        if (const std::uint64_t hits = probe.hits(from + i))
            return from + i + static_cast<std::size_t>(__builtin_ctzll(hits));
    return nullptr;
}

__attribute__((target("avx512bw"))) const char* last_avx512(const char* from, std::size_t& starts,
                                                            const ProbeByte& first, const ProbeByte& second,
                                                            std::size_t distance)
{
    const Avx512Probe probe = avx512_probe(first, second, distance);
    for (; starts >= 64; starts -= 64) {
        const char* window = from + starts - 64;
        if (const std::uint64_t hits = probe.hits(window))
            return window + 63 - static_cast<std::size_t>(__builtin_clzll(hits));
    }
    return nullptr;
}

#else
bool has_avx2() { return false; }
bool has_avx512() { return false; }
#endif

// ---- Lines of one name ------------------------------------------------------
//
// A plain text anchored in the top-level name and holding no backslash can
// only match a line of one name, "\NAME": the match must begin in the
// top-level name and reach into the last. A candidate counts only in such a
// line. Where candidates are many (a top-level name that every line of the
// list begins with), most are told apart 64 bytes at a time: a carry from
// each candidate runs through the bytes of its name and stops at the
// separator that ends it, and only a name that a line feed ends (a last
// name) is looked at byte by byte, to see whether it is the top-level one.

// Where the line of one name that holds the name around p begins (its
// backslash), or nullptr when that line holds more than one name, or none.
// from begins a line and end ends one.
const char* one_name_line_of(const char* from, const char* p, const char* end)
{
    const char* name = p;
    while (name > from && name[-1] != '\\' && name[-1] != '\n') --name;
    if (name == from || name[-1] != '\\') return nullptr;
    const char* line = name - 1;
    if (line != from && line[-1] != '\n') return nullptr;
    const char* after = p;
    while (after < end && *after != '\\' && *after != '\n') ++after;
    return after < end && *after == '\\' ? nullptr : line;
}

// The line of one name around the candidate at p (one_name_line_of), of
// the candidates (hits) of the 64-byte window at p, knowing its separators
// and line feeds: the first (forward) or last such line, or nullptr.
// Looked at byte by byte: a candidate whose name a line feed ends in the
// window, and the last candidate where its name runs on past the window.
// No candidate lies on a separator but an empty name's end. Only the x86
// probes use it: unused on other processors.
[[maybe_unused]] inline const char* one_name_line_among(const char* from, const char* p, const char* end, std::uint64_t hits,
                                       std::uint64_t separators, std::uint64_t line_feeds, bool forward)
{
    std::uint64_t carried;
    const bool runs_on = __builtin_add_overflow(~separators, hits, &carried);
    const auto line_of_hit_below = [&](int bit) {  // the last candidate at or below bit
        const std::uint64_t up_to = bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << bit) - 1;
        return one_name_line_of(from, p + 63 - __builtin_clzll(hits & up_to), end);
    };
    if (runs_on && !forward)
        if (const char* line = line_of_hit_below(63)) return line;
    // A line feed that ends a name holding a candidate.
    for (std::uint64_t ends = carried & line_feeds; ends;) {
        const int e = forward ? __builtin_ctzll(ends) : 63 - __builtin_clzll(ends);
        if (const char* line = line_of_hit_below(e)) return line;
        ends &= ~(std::uint64_t{1} << e);
    }
    return runs_on && forward ? line_of_hit_below(63) : nullptr;
}

#if defined(KAZ_PROBE_X86)
// The 64 bits of the bytes at p that equal c.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t byte_bits_avx2(const char* p, __m256i c)
{
    return AvxProbe::bits(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), c),
                          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), c));
}

// one_name_line_among for the window at p, with AVX2.
__attribute__((target("avx2"), always_inline)) inline const char* one_name_line_in(const char* from, const char* p,
                                                                                   const char* end, std::uint64_t hits,
                                                                                   bool forward)
{
    const std::uint64_t line_feeds = byte_bits_avx2(p, _mm256_set1_epi8('\n'));
    const std::uint64_t separators = line_feeds | byte_bits_avx2(p, _mm256_set1_epi8('\\'));
    return one_name_line_among(from, p, end, hits, separators, line_feeds, forward);
}

// One-name lines for find_first and find_last, in whole windows of 64, as
// first_avx2 and last_avx2 go. every: every top-level name is a candidate,
// found by the byte after the backslash that begins its line.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t window_hits(const AvxProbe& probe, const char* from,
                                                                                const char* p, bool every)
{
    if (!every) return AvxProbe::bits(probe.hits(p), probe.hits(p + 32));
    const auto begins_line = [from](const char* at) { return at == from || (at > from && at[-1] == '\n'); };
    const std::uint64_t line_feeds = byte_bits_avx2(p, _mm256_set1_epi8('\n'));
    const std::uint64_t line_begins = line_feeds << 1 | (begins_line(p) ? 1 : 0);
    const std::uint64_t first_backslashes = byte_bits_avx2(p, _mm256_set1_epi8('\\')) & line_begins;
    return first_backslashes << 1 | (p > from && p[-1] == '\\' && begins_line(p - 1) ? 1 : 0);
}

__attribute__((target("avx2"))) const char* one_name_first_avx2(const char* from, const char* end, std::size_t starts,
                                                                std::size_t& i, const ProbeByte& first,
                                                                const ProbeByte& second, std::size_t distance,
                                                                bool every)
{
    const AvxProbe probe = avx_probe(first, second, distance);
    for (; i + 64 <= starts; i += 64)
        if (const std::uint64_t hits = window_hits(probe, from, from + i, every))
            if (const char* line = one_name_line_in(from, from + i, end, hits, true)) return line;
    return nullptr;
}

__attribute__((target("avx2"))) const char* one_name_last_avx2(const char* from, const char* end, std::size_t& starts,
                                                               const ProbeByte& first, const ProbeByte& second,
                                                               std::size_t distance, bool every)
{
    const AvxProbe probe = avx_probe(first, second, distance);
    for (; starts >= 64; starts -= 64) {
        const char* window = from + starts - 64;
        if (const std::uint64_t hits = window_hits(probe, from, window, every))
            if (const char* line = one_name_line_in(from, window, end, hits, false)) return line;
    }
    return nullptr;
}

// The lines of one name with AVX-512: the candidates of the window at p (for
// every: the first bytes of the top-level names), and from them its line.
__attribute__((target("avx512bw"), always_inline)) inline const char* one_name_line_avx512(
    const Avx512Probe& probe, const char* from, const char* p, const char* end, bool every, bool forward)
{
    const __m512i bytes = _mm512_loadu_si512(p);
    const std::uint64_t line_feeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    const std::uint64_t backslashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\'));
    std::uint64_t hits;
    if (every) {
        const auto begins_line = [from](const char* at) { return at == from || (at > from && at[-1] == '\n'); };
        const std::uint64_t first_backslashes = backslashes & (line_feeds << 1 | (begins_line(p) ? 1 : 0));
        hits = first_backslashes << 1 | (p > from && p[-1] == '\\' && begins_line(p - 1) ? 1 : 0);
    } else {
        hits = probe.hits(p);
    }
    return hits ? one_name_line_among(from, p, end, hits, line_feeds | backslashes, line_feeds, forward) : nullptr;
}

__attribute__((target("avx512bw"))) const char* one_name_first_avx512(const char* from, const char* end,
                                                                      std::size_t starts, std::size_t& i,
                                                                      const ProbeByte& first, const ProbeByte& second,
                                                                      std::size_t distance, bool every)
{
    const Avx512Probe probe = avx512_probe(first, second, distance);
    for (; i + 64 <= starts; i += 64)
        if (const char* line = one_name_line_avx512(probe, from, from + i, end, every, true)) return line;
    return nullptr;
}

__attribute__((target("avx512bw"))) const char* one_name_last_avx512(const char* from, const char* end,
                                                                     std::size_t& starts, const ProbeByte& first,
                                                                     const ProbeByte& second, std::size_t distance,
                                                                     bool every)
{
    const Avx512Probe probe = avx512_probe(first, second, distance);
    for (; starts >= 64; starts -= 64)
        if (const char* line = one_name_line_avx512(probe, from, from + starts - 64, end, every, false)) return line;
    return nullptr;
}
#endif

}  // namespace

BlockProbe BlockProbe::for_search(const PreparedSearch& search, ProbeInstructions instructions)
{
    BlockProbe probe;
    probe.avx512_ = instructions == ProbeInstructions::best && has_avx512();
    probe.avx2_ = !probe.avx512_ &&
                  (instructions == ProbeInstructions::best || instructions == ProbeInstructions::avx2) && has_avx2();
    probe.sse2_ = instructions != ProbeInstructions::portable;
    // Folding never makes or takes a backslash, so the lines of one name
    // are the same under either folding.
    probe.one_name_lines_ = search.anchored && !search.wildcard && !search.spans_names;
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
    const std::optional<AsciiPair> pair = rarest_pair(required_texts(search));
    if (!pair) return probe;
    probe.every_line_ = false;
    probe.first_ = ascii_probe_byte(static_cast<unsigned char>(pair->text[pair->first]));
    probe.second_ = ascii_probe_byte(static_cast<unsigned char>(pair->text[pair->second]));
    probe.distance_ = pair->second - pair->first;
    return probe;
}

const char* BlockProbe::find_first(const char* from, const char* end) const
{
    return one_name_lines_ ? first_one_name_line(from, end) : first_candidate(from, end);
}

const char* BlockProbe::find_last(const char* from, const char* end) const
{
    return one_name_lines_ ? last_one_name_line(from, end) : last_candidate(from, end);
}

const char* BlockProbe::first_candidate(const char* from, const char* end) const
{
    if (end - from <= static_cast<std::ptrdiff_t>(distance_)) return nullptr;
    const std::size_t starts = static_cast<std::size_t>(end - from) - distance_;
    std::size_t i = 0;
#if defined(KAZ_PROBE_X86)
    if (avx512_)
        if (const char* hit = first_avx512(from, starts, i, first_, second_, distance_)) return hit;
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

const char* BlockProbe::last_candidate(const char* from, const char* end) const
{
    if (end - from <= static_cast<std::ptrdiff_t>(distance_)) return nullptr;
    std::size_t starts = static_cast<std::size_t>(end - from) - distance_;
#if defined(KAZ_PROBE_X86)
    if (avx512_)
        if (const char* hit = last_avx512(from, starts, first_, second_, distance_)) return hit;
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

// The texts of one-name lines: every name is a candidate where the text is
// empty, found by its first byte (or by the separator after it, where it is
// empty).
const char* BlockProbe::first_one_name_line(const char* from, const char* end) const
{
    const char* p = from;
#if defined(KAZ_PROBE_X86)
    if ((avx512_ || avx2_) && end - from > static_cast<std::ptrdiff_t>(distance_)) {
        std::size_t i = 0;
        const std::size_t starts = static_cast<std::size_t>(end - from) - distance_;
        const char* line = avx512_
                               ? one_name_first_avx512(from, end, starts, i, first_, second_, distance_, every_line_)
                               : one_name_first_avx2(from, end, starts, i, first_, second_, distance_, every_line_);
        if (line) return line;
        p = from + i;
    }
#endif
    while (p <= end) {
        const char* hit;
        if (every_line_) {
            const void* backslash = p > from ? std::memchr(p - 1, '\\', static_cast<std::size_t>(end - p) + 1)
                                             : std::memchr(p, '\\', static_cast<std::size_t>(end - p));
            hit = backslash ? static_cast<const char*>(backslash) + 1 : nullptr;
        } else {
            hit = first_candidate(p, end);
        }
        if (!hit) return nullptr;
        if (const char* line = one_name_line_of(from, hit, end)) return line;
        p = hit + 1;
    }
    return nullptr;
}

const char* BlockProbe::last_one_name_line(const char* from, const char* end) const
{
    const char* top = end;  // candidates whose probed bytes lie before top
#if defined(KAZ_PROBE_X86)
    if ((avx512_ || avx2_) && end - from > static_cast<std::ptrdiff_t>(distance_)) {
        std::size_t starts = static_cast<std::size_t>(end - from) - distance_;
        const char* line = avx512_ ? one_name_last_avx512(from, end, starts, first_, second_, distance_, every_line_)
                                   : one_name_last_avx2(from, end, starts, first_, second_, distance_, every_line_);
        if (line) return line;
        top = from + starts + distance_;
    }
#endif
    for (;;) {
        const char* hit;
        if (every_line_) {
            const char* backslash =
                top > from ? find_last_char(from, static_cast<std::size_t>(top - from), '\\') : nullptr;
            hit = backslash ? backslash + 1 : nullptr;
        } else {
            hit = last_candidate(from, top);
        }
        if (!hit) return nullptr;
        if (const char* line = one_name_line_of(from, hit, end)) return line;
        top = every_line_ ? hit - 1 : hit + distance_;
    }
}
