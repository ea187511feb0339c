// The probe with AVX2, where the processor has it: 64 positions a window,
// in two halves of 32.
#include <cstdint>
#include <immintrin.h>

#include "search/simd/one_name_lines.h"
#include "search/simd/x86.h"

namespace {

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
};

__attribute__((target("avx2"))) std::uint64_t bits(__m256i low, __m256i high)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2"))) AvxProbe avx_probe(const ProbePair& pair)
{
    return {_mm256_set1_epi8(static_cast<char>(pair.first.value)), _mm256_set1_epi8(static_cast<char>(pair.first.mask)),
            _mm256_set1_epi8(static_cast<char>(pair.second.value)),
            _mm256_set1_epi8(static_cast<char>(pair.second.mask)), pair.distance};
}

__attribute__((target("avx2"))) const char* first_avx2(const char* from, std::size_t starts, std::size_t& i,
                                                       const ProbePair& pair)
{
    const AvxProbe probe = avx_probe(pair);
    for (; i + 64 <= starts; i += 64) {
        const __m256i low = probe.hits(from + i);
        const __m256i high = probe.hits(from + i + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        return from + i + static_cast<std::size_t>(__builtin_ctzll(bits(low, high)));
    }
    return nullptr;
}

__attribute__((target("avx2"))) const char* last_avx2(const char* from, std::size_t& starts, const ProbePair& pair)
{
    const AvxProbe probe = avx_probe(pair);
    for (; starts >= 64; starts -= 64) {
        const char* window = from + starts - 64;
        const __m256i low = probe.hits(window);
        const __m256i high = probe.hits(window + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        return window + 63 - static_cast<std::size_t>(__builtin_clzll(bits(low, high)));
    }
    return nullptr;
}

// The 64 bits of the bytes at p that equal c.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t byte_bits(const char* p, __m256i c)
{
    return bits(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), c),
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), c));
}

__attribute__((target("avx2"), always_inline)) inline WindowBits window_bits(const char* p)
{
    return {byte_bits(p, _mm256_set1_epi8('\n')), byte_bits(p, _mm256_set1_epi8('\\'))};
}

__attribute__((target("avx2"), flatten)) const char* first_one_name_line_avx2(const char* from, const char* end,
                                                                              const char*& line_end)
{
    return first_one_name_line_in(
        from, end, line_end, [](const char* p) __attribute__((target("avx2"))) { return window_bits(p); });
}

__attribute__((target("avx2"), flatten)) const char* last_one_name_line_avx2(const char* from, const char* end,
                                                                             const char*& line_end)
{
    return last_one_name_line_in(
        from, end, line_end, [](const char* p) __attribute__((target("avx2"))) { return window_bits(p); });
}

__attribute__((target("avx2"))) bool holds_bytes_names_fail_by_avx2(const char* from, const char* end)
{
    const __m256i fail_0 = _mm256_set1_epi8(names_fail_by[0]), fail_1 = _mm256_set1_epi8(names_fail_by[1]);
    const __m256i after_0 = _mm256_set1_epi8(after_a_backslash_names_fail_by[0]);
    const __m256i after_1 = _mm256_set1_epi8(after_a_backslash_names_fail_by[1]);
    const __m256i backslash = _mm256_set1_epi8('\\');
    const char* p = from;
    for (; end - p > 32; p += 32) {  // each byte with the one after it
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i failing = _mm256_or_si256(_mm256_cmpeq_epi8(here, fail_0), _mm256_cmpeq_epi8(here, fail_1));
        const __m256i after = _mm256_or_si256(_mm256_cmpeq_epi8(next, after_0), _mm256_cmpeq_epi8(next, after_1));
        const __m256i found = _mm256_or_si256(failing, _mm256_and_si256(_mm256_cmpeq_epi8(here, backslash), after));
        if (!_mm256_testz_si256(found, found)) return true;
    }
    return holds_bytes_names_fail_by_one_at_a_time(p, end);
}

}  // namespace

const ProbeKernels avx2_kernels = {first_avx2, last_avx2, first_one_name_line_avx2, last_one_name_line_avx2,
                                   holds_bytes_names_fail_by_avx2};
