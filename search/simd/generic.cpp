// Processors without a set of their own here: the probe's portable loops
// do all of its work, and the matcher's byte search goes byte by byte.
#include "search/simd/kernels.h"

std::span<const ProbeKernels* const> probe_kernels(ProbeInstructions) { return {}; }

const unsigned char* find_either_case(const unsigned char* begin, const unsigned char* end, unsigned char wanted)
{
    for (const unsigned char* p = begin; p < end; ++p)
        if ((*p | 0x20) == wanted) return p;
    return nullptr;
}
