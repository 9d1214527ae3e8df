// Natural numbers of any size as little-endian limbs in a radix base^k, with the operations the
// fast conversions need: products (schoolbook or by transform), a product by a factor used many
// times, small multiples, sums and powers. See big_natural.cpp for the choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bignum/ntt.h"
#include "bignum/wide_multiply.h"

namespace quorvan::big {

// Limbs, least significant first, each below the radix. A normalised value has no zero limb at
// the top; zero is the empty vector.
using Limbs = std::vector<std::uint32_t>;

// Limbs are kept below 2^21 so that two of them make one transform input (below 2^42).
constexpr std::uint32_t kMaxLimbRadix = 1u << 21;

// Division by a fixed divisor d through a precomputed reciprocal m = floor((2^(64 + s) - 1) / d),
// 2^s <= d: the estimate (v * m) >> (64 + s) is exact or one too small, and one too small only
// when v mod d lies within about 2 of d, so the compare that fixes it is almost always predicted.
class Divisor {
  public:
    explicit Divisor(std::uint64_t value);  // at least 2

    std::uint64_t value() const { return value_; }

    // v / value() into `quotient`, returns v % value().
    std::uint64_t DivMod(std::uint64_t v, std::uint64_t& quotient) const {
        std::uint64_t q = MulHigh(v, reciprocal_) >> shift_;
        std::uint64_t r = v - q * value_;
        if (r >= value_) {
            r -= value_;
            ++q;
        }
        quotient = q;
        return r;
    }

  private:
    std::uint64_t value_;
    std::uint64_t reciprocal_;
    int shift_;
};

// The radix base^digits of a number representation, with a fast division by it.
class Radix {
  public:
    // base^digits, which must not exceed kMaxLimbRadix.
    Radix(int base, int digits);
    // The largest power of `base` that is at most kMaxLimbRadix.
    static Radix For(int base);

    int base() const { return base_; }
    int digits() const { return digits_; }
    std::uint32_t value() const { return value_; }

    // v / value() into `quotient`, returns v % value().
    std::uint32_t DivMod(std::uint64_t v, std::uint64_t& quotient) const {
        return static_cast<std::uint32_t>(divisor_.DivMod(v, quotient));
    }

    // How many limbs the shorter operand of a transform product may have (about 2^40 for the
    // widest radix): the coefficients, sums of products of two inputs of two limbs each, must
    // stay within the transform's and the carries' bounds.
    std::size_t MaxTransformTerms() const;

  private:
    int base_;
    int digits_;
    std::uint32_t value_;
    Divisor divisor_;
};

// Removes zero limbs at the top.
void Normalise(Limbs& a);

// Product of a and b.
Limbs Multiply(const Limbs& a, const Limbs& b, const Radix& radix);

// The same product with the shorter operand cut into pieces of at most `pieceLimbs` limbs, each
// multiplied by the longer one; Multiply uses it when a transform coefficient would overflow.
Limbs MultiplyInPieces(const Limbs& a, const Limbs& b, std::size_t pieceLimbs, const Radix& radix);

// The schoolbook product, for short operands (and as the reference in tests).
Limbs MultiplySchoolbook(const Limbs& a, const Limbs& b, const Radix& radix);

// Karatsuba's product, for operands of some dozens to some hundreds of limbs (the shorter one
// at most 2^16 limbs).
Limbs MultiplyKaratsuba(const Limbs& a, const Limbs& b, const Radix& radix);

// The transform product, whatever the lengths (the shorter operand at most MaxTransformTerms).
Limbs MultiplyByTransform(const Limbs& a, const Limbs& b, const Radix& radix);

// a = a * factor + addend, factor and addend below 2^32.
void MultiplyAdd(Limbs& a, std::uint32_t factor, std::uint32_t addend, const Radix& radix);

// a += b * radix^offset.
void AddShifted(Limbs& a, const Limbs& b, std::size_t offset, const Radix& radix);

// a *= 2^bits, the radix a power of two.
void ShiftLeftBits(Limbs& a, std::uint64_t bits, const Radix& radix);

// a -= b; returns false (and leaves a undefined) when b > a.
bool Subtract(Limbs& a, const Limbs& b, const Radix& radix);

// base^exponent, base below 2^32.
Limbs Power(std::uint32_t base, std::uint64_t exponent, const Radix& radix);

// columns[j] += factor * a[j] for j < n. The factors are 32-bit so that the compiler multiplies
// with one instruction a lane (a 64-bit factor takes three).
void AddProductColumns(std::uint64_t* columns, const std::uint32_t* a, std::size_t n,
                       std::uint32_t factor);

// columns[j] += sum of factors[r] * rows[r][j] over the four rows, for j below each row's
// length; lengths[0] <= lengths[1] <= lengths[2] <= lengths[3].
void AddProductColumns4(std::uint64_t* columns, const std::uint32_t* const rows[4],
                        const std::size_t lengths[4], const std::uint32_t factors[4]);

// Coefficients below 2^63 (a product's un-carried columns) carried into normalised limbs.
Limbs CarryColumns(const std::vector<std::uint64_t>& columns, std::size_t count,
                   const Radix& radix);

// While one is open (they nest), products reuse their transform buffers instead of allocating
// them anew. When the outermost one closes, the buffers stay for the next conversion up to
// kKeptScratchBytes in all (fresh pages cost more than the arithmetic of a short conversion);
// longer ones are freed.
class ScratchScope {
  public:
    ScratchScope();
    ~ScratchScope();
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
};

// Frees this thread's transform buffers kept for the next conversion (see ScratchScope).
void ReleaseScratch();

// How many bytes of transform buffers are kept for the next conversion (kKeptScratchBytes unless
// set). Where freed memory stays in the heap for the next allocation anyway, keeping them gains
// nothing, and the blocks that follow a conversion (its text) would take fresh pages instead.
void SetKeptScratchBytes(std::size_t bytes);

// A factor that multiplies many numbers of about its own size (a power in a conversion table):
// the transform it makes for a product or its square is kept, when the caller asks, for the
// products that follow at the same transform length.
class FixedFactor {
  public:
    FixedFactor(Limbs value, const Radix& radix) : value_(std::move(value)), radix_(radix) {}
    ~FixedFactor();  // hands its transform buffers back for reuse
    FixedFactor(FixedFactor&&) = default;
    FixedFactor& operator=(FixedFactor&&) = default;

    const Limbs& value() const { return value_; }
    // The product with `other`, with room for `headroom` more limbs (a shift that follows).
    // `keep`: keep the factor's transform at this length for later products.
    Limbs MultiplyBy(const Limbs& other, std::size_t headroom = 0, bool keep = true);
    Limbs Square(bool keep = true);
    // Drops the value and the transform at once, for a factor that is not used again.
    void Release();
    // Drops the kept transform; a later product that keeps one makes it again.
    void DropTransform();
    std::size_t TransformBytes() const { return transform_.capacity() * 2 * sizeof(std::uint64_t); }

  private:
    const ntt::Spectrum* FindTransform(std::size_t length) const;
    const ntt::Spectrum& KeepTransform(std::size_t length);

    Limbs value_;
    Radix radix_;
    ntt::Spectrum transform_;  // length 0: none kept
};

}  // namespace quorvan::big
