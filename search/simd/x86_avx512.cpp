// The probe with AVX-512 and its byte instructions (AVX512BW), where the
// processor has them: a compare gives the 64 bits of a window itself.
#include <cstdint>
#include <immintrin.h>

#include "search/simd/one_name_lines.h"
#include "search/simd/x86.h"

namespace {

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

__attribute__((target("avx512bw"))) Avx512Probe avx512_probe(const ProbePair& pair)
{
    return {_mm512_set1_epi8(static_cast<char>(pair.first.value)), _mm512_set1_epi8(static_cast<char>(pair.first.mask)),
            _mm512_set1_epi8(static_cast<char>(pair.second.value)),
            _mm512_set1_epi8(static_cast<char>(pair.second.mask)), pair.distance};
}

__attribute__((target("avx512bw"))) const char* first_avx512(const char* from, std::size_t starts, std::size_t& i,
                                                             const ProbePair& pair)
{
    const Avx512Probe probe = avx512_probe(pair);
    for (; i + 64 <= starts; i += 64)
        if (const std::uint64_t hits = probe.hits(from + i))
            return from + i + static_cast<std::size_t>(__builtin_ctzll(hits));
    return nullptr;
}

__attribute__((target("avx512bw"))) const char* last_avx512(const char* from, std::size_t& starts,
                                                            const ProbePair& pair)
{
    const Avx512Probe probe = avx512_probe(pair);
    for (; starts >= 64; starts -= 64) {
        const char* window = from + starts - 64;
        if (const std::uint64_t hits = probe.hits(window))
            return window + 63 - static_cast<std::size_t>(__builtin_clzll(hits));
    }
    return nullptr;
}

__attribute__((target("avx512bw"), always_inline)) inline WindowBits window_bits(const char* p)
{
    const __m512i bytes = _mm512_loadu_si512(p);
    return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')),
            _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\'))};
}

__attribute__((target("avx512bw"), flatten)) const char* first_one_name_line_avx512(const char* from, const char* end,
                                                                                    const char*& line_end)
{
    return first_one_name_line_in(
        from, end, line_end, [](const char* p) __attribute__((target("avx512bw"))) { return window_bits(p); });
}

__attribute__((target("avx512bw"), flatten)) const char* last_one_name_line_avx512(const char* from, const char* end,
                                                                                   const char*& line_end)
{
    return last_one_name_line_in(
        from, end, line_end, [](const char* p) __attribute__((target("avx512bw"))) { return window_bits(p); });
}

__attribute__((target("avx512bw"))) bool holds_bytes_names_fail_by_avx512(const char* from, const char* end)
{
    const __m512i fail_0 = _mm512_set1_epi8(names_fail_by[0]), fail_1 = _mm512_set1_epi8(names_fail_by[1]);
    const __m512i after_0 = _mm512_set1_epi8(after_a_backslash_names_fail_by[0]);
    const __m512i after_1 = _mm512_set1_epi8(after_a_backslash_names_fail_by[1]);
    const __m512i backslash = _mm512_set1_epi8('\\');
    const char* p = from;
    for (; end - p > 64; p += 64) {  // each byte with the one after it
        const __m512i here = _mm512_loadu_si512(p);
        const __m512i next = _mm512_loadu_si512(p + 1);
        const std::uint64_t failing = _mm512_cmpeq_epi8_mask(here, fail_0) | _mm512_cmpeq_epi8_mask(here, fail_1);
        const std::uint64_t after = _mm512_cmpeq_epi8_mask(next, after_0) | _mm512_cmpeq_epi8_mask(next, after_1);
        if (failing | (_mm512_cmpeq_epi8_mask(here, backslash) & after)) return true;
    }
    return holds_bytes_names_fail_by_one_at_a_time(p, end);
}

}  // namespace

const ProbeKernels avx512_kernels = {first_avx512, last_avx512, first_one_name_line_avx512, last_one_name_line_avx512,
                                     holds_bytes_names_fail_by_avx512};
