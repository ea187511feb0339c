// The processor's features on Windows.
#include "platform/processor.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }
#else
bool processor_has_avx2() { return false; }
#endif
