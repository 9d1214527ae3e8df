#include "bignum/processor.h"

#if defined(__x86_64__) && defined(__GNUC__)

#if __has_include(<sys/platform/x86.h>)
// The C library read the processor's features when the program started, for its own routines:
// asking it costs nothing. The compiler's runtime would read them all once more at the start,
// and a virtual machine traps each of those instructions.
// The header is written for C, whose predicates return _Bool: Clang's C++ does not know it.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif

namespace quorvan {
bool ProcessorRuns(VectorSet set) {
    switch (set) {
        case VectorSet::kSse41:
            return CPU_FEATURE_ACTIVE(SSE4_1);
        case VectorSet::kAvx2:
            return CPU_FEATURE_ACTIVE(AVX2);
        case VectorSet::kAvx512f:
            return CPU_FEATURE_ACTIVE(AVX512F);
    }
    return false;
}
}  // namespace quorvan

#else

namespace quorvan {
bool ProcessorRuns(VectorSet set) {
    __builtin_cpu_init();
    switch (set) {
        case VectorSet::kSse41:
            return __builtin_cpu_supports("sse4.1");
        case VectorSet::kAvx2:
            return __builtin_cpu_supports("avx2");
        case VectorSet::kAvx512f:
            return __builtin_cpu_supports("avx512f");
    }
    return false;
}
}  // namespace quorvan

#endif
#endif
