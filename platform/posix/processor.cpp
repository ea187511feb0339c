// The processor's features on POSIX systems.
#include "platform/processor.h"

#include "platform/internal.h"

#if defined(__x86_64__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header is written for C: its functions return _Bool, which clang's
// C++ does not know (GCC's takes it as bool).
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define KAZ_LIBC_CPU_FEATURES 1
#endif
#endif

#if defined(KAZ_LIBC_CPU_FEATURES)
// What the C library found at start-up. The compiler's own
// __builtin_cpu_supports would have its runtime ask the processor again, in
// a constructor run at every start of the program whether it scans or not,
// with instructions that a virtual machine traps (CPUID): a tenth of a jump.
bool processor_has_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }
bool processor_has_avx512bw() { return CPU_FEATURE_ACTIVE(AVX512BW); }
#else
bool processor_has_avx2() { return compiler_finds_avx2(); }
bool processor_has_avx512bw() { return compiler_finds_avx512bw(); }
#endif
