// Number-theoretic transforms modulo two primes below 2^62, joined by the Chinese remainder
// theorem: exact cyclic convolutions of sequences of values below 2^42, the multiplication engine
// of the big naturals. See ntt.cpp for the primes, the arithmetic and the layout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace quorvan::ntt {

// Inputs of a convolution are below 2^kMaxInputBits; a coefficient of the result must stay below
// the product of the two primes, which is above 2^kCoefficientBits.
constexpr int kMaxInputBits = 42;
constexpr int kCoefficientBits = 123;

// A coefficient comes as low + high * kHighWeight, both parts below 2^62 (kHighWeight is the
// first prime): carrying that needs no 128-bit arithmetic.
constexpr std::uint64_t kHighWeight = 69ull * (std::uint64_t{1} << 55) + 1;
constexpr int kPartBits = 62;

// Transforms of at least this many points share their work out over the threads of the pool
// (parallel.h); shorter ones run on their caller's thread.
constexpr std::size_t kParallelPoints = std::size_t{1} << 12;

// The longest transform: both primes have roots of order 2^55, and a spectrum (a point takes 8
// bytes under each prime) must fit the address space: 2^27 points (2 GB) where size_t has 32 bits.
constexpr int kMaxLengthLog = std::min(std::numeric_limits<std::size_t>::digits - 5, 55);
constexpr std::size_t kMaxLength = std::size_t{1} << kMaxLengthLog;

// The smallest power of two that holds `terms` coefficients (at least 1). More than kMaxLength
// terms throw std::bad_array_new_length: a product that long cannot be held in memory.
std::size_t TransformLength(std::size_t terms);

// A sequence held as its transforms under both primes, or, after ToCoefficients, as the exact
// coefficients of a convolution.
class Spectrum {
  public:
    Spectrum() = default;
    // A spectrum moved from is empty (length and capacity 0), not a length without memory.
    Spectrum(Spectrum&& other) noexcept { *this = std::move(other); }
    Spectrum& operator=(Spectrum&& other) noexcept {
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        prepared_ = other.prepared_;
        preparedOperands_ = other.preparedOperands_;
        data_ = std::move(other.data_);
        return *this;
    }

    // `length` points (a power of two), contents undefined. Memory is kept when it shrinks.
    void Resize(std::size_t length);
    std::size_t length() const { return length_; }
    std::size_t capacity() const { return capacity_; }  // points per prime the memory holds

    // Where the values to transform go: `length()` values, each below 2^kMaxInputBits.
    std::uint64_t* Values() { return data_.get(); }

    // Transforms the values under both primes.
    void Forward();

    // For a transform that multiplies many others (a fixed factor): takes into its points the
    // scaling that ToCoefficients would otherwise apply to every product with it.
    void PrepareAsFactor();

    // Pointwise product with another spectrum of the same length.
    void MultiplyBy(const Spectrum& other);
    // This becomes the pointwise product of `a` and `b` (which may be the same), resized to fit.
    void SetProduct(const Spectrum& a, const Spectrum& b);
    // Pointwise product with the transform of the `length()` values that `fill` writes: one
    // prime at a time in `workspace`, so the second operand takes half a spectrum's memory.
    void MultiplyByTransformOf(const std::function<void(std::uint64_t*)>& fill,
                               std::vector<std::uint64_t>& workspace);

    // Inverse transforms and the Chinese remainder: coefficient i of the cyclic convolution of
    // the transformed sequences is then CoefficientLow(i) + CoefficientHigh(i) * kHighWeight.
    void ToCoefficients();
    std::uint64_t CoefficientLow(std::size_t i) const { return data_[i]; }
    std::uint64_t CoefficientHigh(std::size_t i) const { return data_[length_ + i]; }

  private:
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
    bool prepared_ = false;     // PrepareAsFactor ran since Forward
    int preparedOperands_ = 0;  // of the pointwise product this holds: 0, 1 or 2
    // The residues under the first prime, then the second; not zeroed, as every user writes all.
    std::unique_ptr<std::uint64_t[]> data_;
};

}  // namespace quorvan::ntt
