// The sets of x86-64 processors a probe may use: AVX-512 or AVX2 where the
// processor has them (platform/processor.h asks), SSE2 always.
#include "search/simd/x86.h"

#include <array>

#include "platform/processor.h"

std::span<const ProbeKernels* const> probe_kernels(ProbeInstructions instructions)
{
    static const std::array<const ProbeKernels*, 2> with_avx512 = {&avx512_kernels, &sse2_kernels};
    static const std::array<const ProbeKernels*, 2> with_avx2 = {&avx2_kernels, &sse2_kernels};
    static const std::array<const ProbeKernels*, 1> sse2_only = {&sse2_kernels};
    const bool may_avx512 = instructions == ProbeInstructions::best;
    const bool may_avx2 = may_avx512 || instructions == ProbeInstructions::avx2;
    if (may_avx512 && processor_has_avx512bw()) return with_avx512;
    if (may_avx2 && processor_has_avx2()) return with_avx2;
    if (instructions != ProbeInstructions::portable) return sse2_only;
    return {};
}
