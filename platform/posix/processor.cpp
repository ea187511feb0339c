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

#include "platform_features.h"
#if !defined(KAZ_LIBC_CPU_FEATURES) && defined(__x86_64__) && KAZ_HAVE_SYSCTLBYNAME
#include <cstddef>
#include <sys/types.h>
#include <sys/sysctl.h>
#elif !defined(KAZ_LIBC_CPU_FEATURES) && defined(__x86_64__) && KAZ_HAVE_CPUID_H
#include <cpuid.h>
#endif

#if defined(KAZ_LIBC_CPU_FEATURES)
// What the C library found at start-up. The compiler's own
// __builtin_cpu_supports would have its runtime ask the processor again, in
// a constructor run at every start of the program whether it scans or not,
// with instructions that a virtual machine traps (CPUID): a tenth of a jump.
bool processor_has_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }
bool processor_has_avx512bw() { return CPU_FEATURE_ACTIVE(AVX512BW); }
#elif defined(__x86_64__) && KAZ_HAVE_SYSCTLBYNAME
namespace {
// What the kernel found (macOS): its names, 1 where the processor has the
// feature and the system keeps its registers.
bool kernel_says(const char* name)
{
    int value = 0;
    std::size_t size = sizeof value;
    return sysctlbyname(name, &value, &size, nullptr, 0) == 0 && value == 1;
}
}  // namespace
bool processor_has_avx2() { return kernel_says("hw.optional.avx2_0"); }
bool processor_has_avx512bw() { return kernel_says("hw.optional.avx512bw"); }
#elif defined(__x86_64__) && KAZ_HAVE_CPUID_H
namespace {
struct Features {
    bool avx2 = false;
    bool avx512bw = false;
};
// Asked of the processor itself (CPUID), once, where neither the C library
// nor the kernel tells (musl): a feature counts where the system also saves
// its registers (XGETBV), as the compiler's own test would have it.
Features ask_the_processor()
{
    Features found;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return found;
    unsigned saved, saved_high;
    __asm__("xgetbv" : "=a"(saved), "=d"(saved_high) : "c"(0));
    const bool ymm_saved = (saved & 0x06) == 0x06;   // SSE and AVX state
    const bool zmm_saved = (saved & 0xE6) == 0xE6;   // and the AVX-512 state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return found;
    found.avx2 = ymm_saved && (b & bit_AVX2);
    found.avx512bw = zmm_saved && (b & bit_AVX512BW);
    return found;
}
const Features& processor_features()
{
    static const Features features = ask_the_processor();
    return features;
}
}  // namespace
bool processor_has_avx2() { return processor_features().avx2; }
bool processor_has_avx512bw() { return processor_features().avx512bw; }
#else
bool processor_has_avx2() { return compiler_finds_avx2(); }
bool processor_has_avx512bw() { return compiler_finds_avx512bw(); }
#endif
