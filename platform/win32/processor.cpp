// The processor's features on Windows.
#include "platform/processor.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }
bool processor_has_avx512bw() { return __builtin_cpu_supports("avx512bw"); }
#else
bool processor_has_avx2() { return false; }
bool processor_has_avx512bw() { return false; }
#endif
