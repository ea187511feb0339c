// What the processor offers the scan's probes.
#pragma once

// True when the processor has AVX2 and the system lets programs use it.
bool processor_has_avx2();
// True when the processor has AVX-512 with its byte instructions (AVX512BW)
// and the system lets programs use it.
bool processor_has_avx512bw();
