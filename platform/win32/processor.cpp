// The processor's features on Windows.
#include "platform/processor.h"

#include "platform/internal.h"

bool processor_has_avx2() { return compiler_finds_avx2(); }
bool processor_has_avx512bw() { return compiler_finds_avx512bw(); }
