// The high half of a 64 by 64-bit product, the step of the transforms' modular products and of
// the divisions by a reciprocal.
#pragma once

#include <cstdint>

// A 64-bit processor multiplies into 128 bits in an instruction or two, which unsigned __int128
// gives. On a 32-bit target (WebAssembly) unsigned __int128 calls a general 128 by 128-bit
// routine instead, and the four 32-bit products written out below take a fraction of its time.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define QUORVAN_WIDE_MULTIPLY 1
#else
#define QUORVAN_WIDE_MULTIPLY 0
#endif

namespace quorvan {

// floor(a * b / 2^64).
inline std::uint64_t MulHigh(std::uint64_t a, std::uint64_t b) {
#if QUORVAN_WIDE_MULTIPLY
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
#else
    constexpr std::uint64_t kLow = 0xFFFFFFFFu;
    const std::uint64_t aLow = a & kLow;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & kLow;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t low = aLow * bLow;
    const std::uint64_t cross1 = aHigh * bLow;
    const std::uint64_t cross2 = aLow * bHigh;
    // The column of 2^32: below 3 * 2^32, its carry goes to the high half.
    const std::uint64_t middle = (low >> 32) + (cross1 & kLow) + (cross2 & kLow);
    return aHigh * bHigh + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32);
#endif
}

}  // namespace quorvan
