// The instruction sets of x86-64 processors, one file each.
#pragma once
#include "search/simd/kernels.h"

extern const ProbeKernels sse2_kernels;    // every x86-64 processor
extern const ProbeKernels avx2_kernels;    // checked at run time
extern const ProbeKernels avx512_kernels;  // AVX-512 with its byte instructions (AVX512BW), checked at run time

// The bytes holds_bytes_names_fail_by looks for, two of each kind.
static_assert(names_fail_by.size() == 2 && after_a_backslash_names_fail_by.size() == 2);
