// The probe and the matcher's byte search with SSE2, which every x86-64
// processor has: sixteen positions at a time.
#include <emmintrin.h>

#include "search/simd/x86.h"

namespace {

// Bit i is set where position i passes.
struct WideProbe {
    __m128i first_value, first_mask, second_value, second_mask;
    std::size_t distance;

    explicit WideProbe(const ProbePair& pair)
        : first_value(_mm_set1_epi8(static_cast<char>(pair.first.value))),
          first_mask(_mm_set1_epi8(static_cast<char>(pair.first.mask))),
          second_value(_mm_set1_epi8(static_cast<char>(pair.second.value))),
          second_mask(_mm_set1_epi8(static_cast<char>(pair.second.mask))),
          distance(pair.distance)
    {
    }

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

const char* first_sse2(const char* from, std::size_t starts, std::size_t& i, const ProbePair& pair)
{
    const WideProbe probe(pair);
    for (; i + 16 <= starts; i += 16)
        if (const unsigned hits = probe.at(from + i)) return from + i + static_cast<std::size_t>(__builtin_ctz(hits));
    return nullptr;
}

const char* last_sse2(const char* from, std::size_t& starts, const ProbePair& pair)
{
    const WideProbe probe(pair);
    for (; starts >= 16; starts -= 16)
        if (const unsigned hits = probe.at(from + starts - 16))
            return from + starts - 16 + static_cast<std::size_t>(31 - __builtin_clz(hits));
    return nullptr;
}

bool holds_bytes_names_fail_by_sse2(const char* from, const char* end)
{
    const __m128i fail_0 = _mm_set1_epi8(names_fail_by[0]), fail_1 = _mm_set1_epi8(names_fail_by[1]);
    const __m128i after_0 = _mm_set1_epi8(after_a_backslash_names_fail_by[0]);
    const __m128i after_1 = _mm_set1_epi8(after_a_backslash_names_fail_by[1]);
    const __m128i backslash = _mm_set1_epi8('\\');
    const char* p = from;
    for (; end - p > 16; p += 16) {  // each byte with the one after it
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i failing = _mm_or_si128(_mm_cmpeq_epi8(here, fail_0), _mm_cmpeq_epi8(here, fail_1));
        const __m128i after = _mm_or_si128(_mm_cmpeq_epi8(next, after_0), _mm_cmpeq_epi8(next, after_1));
        const __m128i pairs = _mm_and_si128(_mm_cmpeq_epi8(here, backslash), after);
        if (_mm_movemask_epi8(_mm_or_si128(failing, pairs))) return true;
    }
    return holds_bytes_names_fail_by_one_at_a_time(p, end);
}

}  // namespace

const ProbeKernels sse2_kernels = {first_sse2, last_sse2, nullptr, nullptr, holds_bytes_names_fail_by_sse2};

const unsigned char* find_either_case(const unsigned char* begin, const unsigned char* end, unsigned char wanted)
{
    const auto size = static_cast<std::size_t>(end - begin);
    if (size < 16) {
        for (const unsigned char* p = begin; p < end; ++p)
            if ((*p | 0x20) == wanted) return p;
        return nullptr;
    }
    const __m128i value = _mm_set1_epi8(static_cast<char>(wanted));
    const __m128i bit = _mm_set1_epi8(0x20);
    const auto bits = [&](const unsigned char* p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, bit), value)));
    };
    const unsigned char* p = begin;
    for (; p + 16 <= end; p += 16)
        if (const unsigned hits = bits(p)) return p + __builtin_ctz(hits);
    if (p == end) return nullptr;
    // The last window ends at end and overlaps the one before it.
    const unsigned hits = bits(end - 16) >> (16 - (end - p));
    return hits ? p + __builtin_ctz(hits) : nullptr;
}
