// Number-theoretic transforms: exact cyclic convolutions of sequences of values below 2^42, the
// multiplication engine of the big naturals. Two implementations give the same coefficients: one
// in vector lanes modulo four primes below 2^31 (ntt_lanes.cpp), and the scalar one modulo two
// primes below 2^62 (ntt_scalar.cpp), the reference of the tests and the transform wherever the
// lanes are missing or a product is longer than they take. See those files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace quorvan::ntt {

namespace lanes {
struct Kernel;
}

// Inputs of a convolution are below 2^kMaxInputBits; a coefficient of the result must stay below
// the product of the primes, which is above 2^kCoefficientBits for either implementation.
constexpr int kMaxInputBits = 42;
constexpr int kCoefficientBits = 123;

// Transforms of at least this many points share their work out over the threads of the pool
// (parallel.h); shorter ones run on their caller's thread.
constexpr std::size_t kParallelPoints = std::size_t{1} << 12;

// The longest transform: the scalar transform's primes have roots of order 2^55, and a spectrum
// (16 bytes a point) must fit the address space: 2^27 points (2 GB) where size_t has 32 bits.
// The lanes take lengths up to 3 * 2^25.
constexpr int kMaxLengthLog = std::min(std::numeric_limits<std::size_t>::digits - 5, 55);
constexpr std::size_t kMaxLength = std::size_t{1} << kMaxLengthLog;

// The lane width of the transforms made from now on: the widest the processor runs (512, 256
// or 128 bits), unless the engine's settings name another; 0 for the scalar transform.
int LaneBits();
// Whether this build and this processor have lanes of that width.
bool LaneBitsAvailable(int bits);
// Chooses the lane width (0: the scalar transform) for the transforms made from now on; false,
// changing nothing, where LaneBitsAvailable(bits) is false. Set by ConfigureEngine, and by
// tests: spectra made before must not meet the ones made after (ReleaseScratch drops those kept).
bool SetLaneBits(int bits);

// The shortest transform length that holds `terms` coefficients (at least 1): with lanes a power
// of two or three times one, else a power of two. More than kMaxLength terms throw
// std::bad_array_new_length: a product that long cannot be held in memory.
std::size_t TransformLength(std::size_t terms);

// The longest transform the one in use takes: the lanes' 3 * 2^25 points where they are in use,
// else kMaxLength. The products that would need longer ones go in pieces (big_natural.cpp)
// rather than to the scalar transform's gigabytes.
std::size_t LongestTransform();

// A sequence held as its transforms under every prime, or, after ToCoefficients, as the exact
// coefficients of a convolution. 16 bytes a point.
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
        kernel_ = other.kernel_;
        memory_ = std::move(other.memory_);
        data_ = std::exchange(other.data_, nullptr);
        return *this;
    }

    // `length` points (a length from TransformLength), contents undefined. Memory is kept when
    // it shrinks.
    void Resize(std::size_t length);
    std::size_t length() const { return length_; }
    std::size_t capacity() const { return capacity_; }  // points the memory holds
    // The lane width this spectrum is made with (0: the scalar transform).
    int laneBits() const;

    // The values to transform: point i is digits[2i] + radix * digits[2i + 1] (digits below
    // 2^21, zero from `count` on, at most 2 length() of them).
    void SetDigits(const std::uint32_t* digits, std::size_t count, std::uint32_t radix);

    // Transforms the values under every prime.
    void Forward();
    // Forward, then MultiplyBy(factor): in one pass where the lanes make it.
    void ForwardTimes(const Spectrum& factor);

    // For a transform that multiplies many others (a fixed factor): takes into its points the
    // scaling that ToCoefficients would otherwise apply to every product with it.
    void PrepareAsFactor();

    // Pointwise product with another spectrum of the same length and lanes.
    void MultiplyBy(const Spectrum& other);
    // This becomes the pointwise product of `a` and `b` (which may be the same), resized to fit.
    void SetProduct(const Spectrum& a, const Spectrum& b);
    // Pointwise product with the transform of the digits (as SetDigits takes them), made a few
    // primes at a time in `workspace`: the second operand takes a quarter to a half of a
    // spectrum's memory.
    void MultiplyByTransformOf(const std::uint32_t* digits, std::size_t count, std::uint32_t radix,
                               std::vector<std::uint64_t>& workspace);

    // Inverse transforms and the Chinese remainder: coefficient i of the cyclic convolution of
    // the transformed sequences is then Low(i) + High(i) * weight of coefficients(), both parts
    // below 2^62.
    void ToCoefficients();
    // The coefficients' memory, for a loop that reads them all without going through the
    // spectrum each time.
    struct Coefficients {
        const std::uint64_t* scalar;  // the scalar transform's: low parts, then high parts
        const std::uint32_t* lanes;   // the lanes': 32-bit halves of low, then of high
        std::size_t length;
        std::uint64_t weight;
        std::uint64_t Low(std::size_t i) const {
            if (scalar != nullptr) return scalar[i];
            return lanes[i] | std::uint64_t{lanes[length + i]} << 32;
        }
        std::uint64_t High(std::size_t i) const {
            if (scalar != nullptr) return scalar[length + i];
            return lanes[2 * length + i] | std::uint64_t{lanes[3 * length + i]} << 32;
        }
    };
    Coefficients coefficients() const;

  private:
    // The spectrum's memory as 32-bit lanes: prime k's residues at [k length, (k + 1) length).
    std::uint32_t* Lanes() const { return reinterpret_cast<std::uint32_t*>(data_); }
    // Memory for `length` points, made with `kernel` (null: the scalar transform).
    void Allocate(std::size_t length, const lanes::Kernel* kernel);

    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
    bool prepared_ = false;     // PrepareAsFactor ran since Forward
    int preparedOperands_ = 0;  // of the pointwise product this holds: 0, 1 or 2
    const lanes::Kernel* kernel_ = nullptr;
    // Not zeroed, as every user writes all; data_ is memory_ aligned for vector loads.
    std::unique_ptr<std::uint64_t[]> memory_;
    std::uint64_t* data_ = nullptr;
};

}  // namespace quorvan::ntt
