// Whether a conversion fits in the memory that the process can still get, decided before it
// starts: a number too long for the machine is refused at once, instead of running for minutes
// until an allocation fails or, where the system promises more memory than it has, until the
// system ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

namespace quorvan::memory {

// Bytes the process can still allocate. The program that hosts the engine supplies it (the
// engine makes no system calls); without one, every conversion that the address space can hold
// is let through (on a 64-bit target, every conversion).
using AvailableBytesProbe = std::uint64_t (*)();
void SetAvailableBytesProbe(AvailableBytesProbe probe);

// Called with a number's length and base before it is converted, once it is known to fit: the
// program that hosts the engine can prepare its memory for a long one there. None by default.
using BeforeConversion = void (*)(std::size_t length, int base);
void SetBeforeConversion(BeforeConversion hook);
void PrepareConversion(std::size_t length, int base);

// An upper bound of the bytes that converting `text` from base `from` to base `to` (grouped or
// not) holds at its peak, texts included: measured on the fast routines, whose memory grows
// linearly with the number.
std::uint64_t ConversionBytes(std::string_view text, int from, int to, bool grouped);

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

// Throws NotEnoughMemory when the conversion needs more than the probe says is available, or
// more than a 32-bit address space holds.
void CheckConversionFits(std::string_view text, int from, int to, bool grouped);

}  // namespace quorvan::memory
