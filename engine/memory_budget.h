// Whether a conversion fits in the memory that the process can still get, decided before it
// starts: a number too long for the machine is refused at once, instead of running for minutes
// until an allocation fails or, where the system promises more memory than it has, until the
// system ends the process. A number that fits on one thread but not with the pool's threads
// converts on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

namespace quorvan::memory {

// What the process can still take, in bytes: address space (what its own limits, such as ulimit
// -v, leave it) and memory (what the system can give it without ending other programs). The
// largest value where nothing bounds it.
struct Room {
    std::uint64_t addressSpace = UINT64_MAX;
    std::uint64_t memory = UINT64_MAX;
};

// Asked before a long conversion. The program that hosts the engine supplies it (the engine makes
// no system calls); without one, a conversion is bounded by the address space alone (on a 64-bit
// target, not at all).
using MemoryProbe = Room (*)();
void SetMemoryProbe(MemoryProbe probe);

// Called with a number's length and base before it is converted, once it is known to fit: the
// program that hosts the engine can prepare its memory for a long one there. None by default.
using BeforeConversion = void (*)(std::size_t length, int base);
void SetBeforeConversion(BeforeConversion hook);

// Called when a conversion that the BeforeConversion hook was called for ends, converted or not.
// None by default.
using AfterConversion = void (*)();
void SetAfterConversion(AfterConversion hook);

// Calls the AfterConversion hook when it goes: made once PrepareConversion has returned.
class ConversionEnd {
  public:
    ConversionEnd() = default;
    ~ConversionEnd();
    ConversionEnd(const ConversionEnd&) = delete;
    ConversionEnd& operator=(const ConversionEnd&) = delete;
};

// The digits of a number text that the memory of its conversion depends on.
struct NumberShape {
    std::uint64_t integerDigits = 0;  // after leading zeros
    std::uint64_t fractionDigits = 0;
};
NumberShape ShapeOf(std::string_view text);

// What a conversion adds to the process at its peak, beyond the process as it stands with the
// number's text in memory: address space, and memory that it touches (resident).
struct Need {
    std::uint64_t addressSpace = 0;
    std::uint64_t memory = 0;
};

// The need of converting a number of `shape` from base `from` to base `to`, grouped or not, when
// `startedWorkers` threads of the pool start with it (0: it runs on one thread, or the pool runs
// already): from the measured peaks of quorvan-convert (tests/data/memory_peaks.tsv), which it
// lies at or above, and below twice (tests/memory_budget_test.cpp).
Need ConversionNeed(const NumberShape& shape, int from, int to, bool grouped,
                    std::size_t startedWorkers);

// A bad_alloc, so that whatever survives a failed allocation survives this refusal too.
class NotEnoughMemory : public std::bad_alloc {
  public:
    NotEnoughMemory(std::uint64_t needed, std::uint64_t available)
        : needed_(needed), available_(available) {}
    const char* what() const noexcept override { return "not enough memory for this number"; }
    std::uint64_t needed() const { return needed_; }
    std::uint64_t available() const { return available_; }

  private:
    std::uint64_t needed_;
    std::uint64_t available_;
};

// Before a conversion of `text`: the threads it is to run on, those of the pool when it fits
// with them, else 1 when it fits on one. Throws NotEnoughMemory, with the one-thread figures,
// when it fits on none, or would take more than a 32-bit address space holds. Then calls the
// BeforeConversion hook.
std::size_t PrepareConversion(std::string_view text, int from, int to, bool grouped);

}  // namespace quorvan::memory
