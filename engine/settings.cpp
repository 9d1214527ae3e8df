#include "engine/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "bignum/big_natural.h"
#include "bignum/ntt.h"
#include "bignum/parallel.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace quorvan {

void ConfigureEngine(const EngineSettings& settings) {
    if (settings.tuneAllocator != nullptr) settings.tuneAllocator();
    paths::SetChoice(settings.routines);
    parallel::SetThreads(settings.threads);
    memory::SetMemoryProbe(settings.memoryProbe);
    if (settings.keptScratchBytes) big::SetKeptScratchBytes(*settings.keptScratchBytes);
    memory::SetBeforeConversion(settings.beforeConversion);
    if (settings.laneBits && !ntt::SetLaneBits(*settings.laneBits)) ntt::SetLaneBits(0);
}

std::size_t ThreadCount(const char* requested) {
    if (requested != nullptr) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long count = std::strtoull(requested, &end, 10);
        if (end != requested && *end == '\0' && errno == 0 && count >= 1 && requested[0] != '-') {
            return count > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(count);
        }
    }
    return ProcessorsAvailable();
}

std::optional<int> LaneWidth(const char* requested) {
    if (requested == nullptr) return std::nullopt;
    for (const int bits : {0, 128, 256, 512}) {
        if (std::to_string(bits) == requested) return bits;
    }
    return std::nullopt;
}

std::size_t ProcessorsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

}  // namespace quorvan
