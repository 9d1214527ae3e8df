// Number-theoretic transform modulo the prime p = 2^64 - 2^32 + 1, the multiplication engine of
// the big naturals. See ntt.cpp for why this prime and how the transform is laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvan::ntt {

constexpr std::uint64_t kPrime = 0xFFFFFFFF00000001ull;

// The smallest power of two that holds `terms` coefficients (at least 1).
std::size_t TransformLength(std::size_t terms);

// In place, `data.size()` a power of two, every value below kPrime: the transform, left in
// bit-reversed order (only Inverse ever reads it, and pointwise products do not care).
void Forward(std::vector<std::uint64_t>& data);

// In place: undoes Forward, the division by the length included.
void Inverse(std::vector<std::uint64_t>& data);

// In place: undoes Forward but for a factor of the length; for operands that were scaled by
// LengthInverse beforehand (a transform kept for many products is scaled once).
void InverseUnscaled(std::vector<std::uint64_t>& data);

// 1 / length mod p.
std::uint64_t LengthInverse(std::size_t length);

// a[i] = a[i] * factor mod p for i < count.
void Scale(std::uint64_t* a, std::size_t count, std::uint64_t factor);

// a[i] = a[i] * b[i] mod p for i < count.
void MultiplyPointwise(std::uint64_t* a, const std::uint64_t* b, std::size_t count);

}  // namespace quorvan::ntt
