// Sizes worked out in 64 bits (digit counts and budgets of a number), taken as a size_t. Where
// size_t has 32 bits, a size past its range is more than the address space holds: it is refused
// as an allocation that cannot be had, never wrapped round into a short buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace quorvan {

// a * b + c as a size_t; std::bad_array_new_length (a bad_alloc) when it does not fit.
inline std::size_t CheckedSize(std::uint64_t a, std::uint64_t b = 1, std::uint64_t c = 0) {
    const std::uint64_t most = std::numeric_limits<std::size_t>::max();
    if (c > most || (b != 0 && a > (most - c) / b)) throw std::bad_array_new_length();
    return static_cast<std::size_t>(a * b + c);
}

}  // namespace quorvan
