// The scalar number-theoretic transform: two primes below 2^62, 64 x 64-bit products. The
// reference of the lane transform's tests, and the transform wherever the processor has no
// vector lanes for it or a product is longer than the lanes take (ntt.h). See ntt_scalar.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bignum/ntt.h"

namespace quorvan::ntt::scalar {

// A coefficient comes as low + high * kHighWeight, both parts below 2^62 (kHighWeight is the
// first prime).
constexpr std::uint64_t kHighWeight = 69ull * (std::uint64_t{1} << 55) + 1;
constexpr int kPartBits = 62;

// The spectrum of n points (a power of two up to kMaxLength) is data[0, 2n): the residues under
// the first prime, then under the second. The operations of ntt::Spectrum on it, with the same
// contracts; `values` holds n points of workspace.
void SetDigits(std::uint64_t* data, std::size_t n, const std::uint32_t* digits, std::size_t count,
               std::uint32_t radix);
void Forward(std::uint64_t* data, std::size_t n);
void PrepareAsFactor(std::uint64_t* data, std::size_t n);
void Multiply(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b, std::size_t n);
void MultiplyByTransformOf(std::uint64_t* data, std::size_t n, const std::uint32_t* digits,
                           std::size_t count, std::uint32_t radix, std::uint64_t* values);
// Coefficient i is then data[i] + data[n + i] * kHighWeight.
void ToCoefficients(std::uint64_t* data, std::size_t n, int preparedOperands);

}  // namespace quorvan::ntt::scalar
