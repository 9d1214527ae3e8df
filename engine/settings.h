// How the engine works in this process: which routines convert, how many threads a long
// conversion may use, what memory it may count on, what it keeps between conversions. Each
// program sets these once, in its main, before its first conversion, with one ConfigureEngine
// call; the engine reads no environment variable and asks the system nothing of its own accord.
#pragma once

#include <cstddef>
#include <optional>

#include "bignum/parallel.h"
#include "engine/conversion_paths.h"
#include "engine/memory_budget.h"

namespace quorvan {

struct EngineSettings {
    // By length (short texts on the limb routines, long ones on the fast routines), or always one
    // kind (tests that compare the two).
    paths::Choice routines = paths::Choice::kByLength;
    // Threads a long conversion may share its work out to, the caller's included; 1: no pool.
    std::size_t threads = 1;
    // What the process can still allocate, asked before a long conversion; none: a conversion is
    // bounded by the address space only.
    memory::MemoryProbe memoryProbe = nullptr;
    // Transform buffers kept for the next conversion; none: the engine's own amount.
    std::optional<std::size_t> keptScratchBytes;
    // Called before a number is converted, once it is known to fit: the program can prepare its
    // memory for a long one.
    memory::BeforeConversion beforeConversion = nullptr;
    // Called when such a conversion ends, converted or not.
    memory::AfterConversion afterConversion = nullptr;
    // Run first of all: the program's settings of its allocator.
    void (*tuneAllocator)() = nullptr;
    // The transform's vector width in bits (128, 256, 512; 0: the scalar transform); a width the
    // processor lacks leaves the scalar transform. None: the widest the processor has.
    std::optional<int> laneBits;

    // Setters that chain: ConfigureEngine(EngineSettings().Threads(2).KeptScratchBytes(0)).
    EngineSettings& Routines(paths::Choice choice) {
        routines = choice;
        return *this;
    }
    EngineSettings& Threads(std::size_t count) {
        threads = count;
        return *this;
    }
    EngineSettings& MemoryProbe(memory::MemoryProbe probe) {
        memoryProbe = probe;
        return *this;
    }
    EngineSettings& KeptScratchBytes(std::size_t bytes) {
        keptScratchBytes = bytes;
        return *this;
    }
    EngineSettings& BeforeEachConversion(memory::BeforeConversion hook) {
        beforeConversion = hook;
        return *this;
    }
    EngineSettings& AfterEachConversion(memory::AfterConversion hook) {
        afterConversion = hook;
        return *this;
    }
    EngineSettings& AllocatorTuning(void (*tune)()) {
        tuneAllocator = tune;
        return *this;
    }
    EngineSettings& LaneBits(std::optional<int> bits) {
        laneBits = bits;
        return *this;
    }
};

// Puts `settings` into effect. The thread count counts from the first conversion that shares
// its work out on; call this before it.
void ConfigureEngine(const EngineSettings& settings);

// The processors this process may run on: its affinity mask where the system has one (taskset
// -c 0 gives one), 1 where there are no threads (WebAssembly).
std::size_t ProcessorsAvailable();

// The most threads a conversion runs on: a larger count has as many.
inline constexpr std::size_t kMaxThreads = parallel::kMaxThreads;

// The threads that `requested` asks for (decimal digits that count from 1 to kMaxThreads, as
// QUORVAN_THREADS holds), or, when it is null, empty or no such count, the processors this
// process may run on. `refused`, where given, is set when `requested` is
// neither null, empty nor such a count: a program can say so.
std::size_t ThreadCount(const char* requested, bool* refused = nullptr);

// The lane width that `requested` names (0, 128, 256 or 512, as QUORVAN_LANES holds); none when
// it is null, empty or names no width. `refused`, where given, is set in the last case.
std::optional<int> LaneWidth(const char* requested, bool* refused = nullptr);

}  // namespace quorvan
