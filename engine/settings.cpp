/*
 * Hands a program's settings to the parts of the engine and turns textual requests for threads and
 * lanes into values for those settings. ThreadCount and LaneWidth accept a null string and report
 * a malformed one through an optional flag, while still returning a usable answer. ConfigureEngine
 * then applies the finished struct, running the allocator hook before anything else.
 */
#include "engine/settings.h"

#include <algorithm>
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
    // Without a value no call is made, so an amount set by an earlier ConfigureEngine stays in
    // force.
    if (settings.keptScratchBytes) big::SetKeptScratchBytes(*settings.keptScratchBytes);
    memory::SetBeforeConversion(settings.beforeConversion);
    memory::SetAfterConversion(settings.afterConversion);
    if (settings.laneBits && !ntt::SetLaneBits(*settings.laneBits)) ntt::SetLaneBits(0);
}

std::size_t ThreadCount(const char* requested, bool* refused) {
    if (refused != nullptr) *refused = false;
    if (requested == nullptr || *requested == '\0') return ProcessorsAvailable();
    std::size_t count = 0;
    // Stopping once count passes kMaxThreads keeps a long digit string from overflowing. A
    // character that is no digit jumps to kMaxThreads + 1, which ends the loop and fails the range
    // check: "2x" is refused, "01" gives 1.
    for (const char* c = requested; *c != '\0' && count <= kMaxThreads; ++c) {
        count = *c >= '0' && *c <= '9' ? count * 10 + static_cast<std::size_t>(*c - '0')
                                       : kMaxThreads + 1;
    }
    if (count >= 1 && count <= kMaxThreads) return count;
    if (refused != nullptr) *refused = true;
    return ProcessorsAvailable();
}

std::optional<int> LaneWidth(const char* requested, bool* refused) {
    if (refused != nullptr) *refused = false;
    if (requested == nullptr || *requested == '\0') return std::nullopt;
    for (const int bits : {0, 128, 256, 512}) {
        if (std::to_string(bits) == requested) return bits;
    }
    if (refused != nullptr) *refused = true;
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
