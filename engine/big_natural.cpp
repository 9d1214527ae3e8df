// Big naturals in radix base^k
// ============================
//
// The fast conversions hold a number in the radix of the base it is written in (or is to be
// written in): limbs are base^k, so reading and writing digit text is linear and the low half of
// a split is zero-padded by construction. k is the largest with base^k <= 2^21 (10^6 for
// decimal, 2^21 for binary, 62^3 for base 62): small enough that a transform coefficient, a sum
// of up to 2^21 products of two limbs, stays below 2^63 and below the transform's prime, so one
// transform per operand does. Wider limbs would need three primes and a CRT (see ntt.cpp).
//
// Products:
// - schoolbook below kTransformMinLimbs limbs in the shorter operand: columns are summed in
//   64 bits and carried once at the end;
// - number-theoretic transform (ntt.cpp) above, of the smallest power-of-two length that holds
//   the whole product, so the cyclic convolution is the plain one;
// - when the shorter operand has more limbs than a coefficient may sum (MaxTransformTerms, about
//   2^21 limbs, some 12 million decimal digits), it is cut into pieces of that size.
// No Karatsuba tier: the transform overtakes the schoolbook product near 40 limbs already.
//
// A FixedFactor keeps the transforms of a power that multiplies many numbers (every split at
// one level of a radix conversion multiplies by the same power), which saves one transform of
// three per product and lets the power square itself from the same transform.
//
// Divisions by the radix (carries) use a precomputed 64-bit reciprocal: the estimate is at most
// one too small and one compare fixes it.

#include "engine/big_natural.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ntt.h"

namespace quorvan::big {
namespace {

using U64 = std::uint64_t;

// Below this many limbs in the shorter operand the schoolbook product is faster.
constexpr std::size_t kTransformMinLimbs = 40;

const Limbs& Shorter(const Limbs& a, const Limbs& b) { return a.size() <= b.size() ? a : b; }
const Limbs& Longer(const Limbs& a, const Limbs& b) { return a.size() <= b.size() ? b : a; }

// Transform buffers, reused by every product while a ScratchScope is open so that long products
// do not fault in fresh pages each time.
struct Scratch {
    int scopes = 0;
    std::vector<U64> buffers[2];
};
thread_local Scratch g_scratch;

// Buffer `which` holding a's limbs followed by zeros up to `length`.
std::vector<U64>& Widened(int which, const Limbs& a, std::size_t length) {
    std::vector<U64>& wide = g_scratch.buffers[which];
    wide.resize(length);
    std::copy(a.begin(), a.end(), wide.begin());
    std::fill(wide.begin() + a.size(), wide.end(), 0);
    return wide;
}

}  // namespace

ScratchScope::ScratchScope() { ++g_scratch.scopes; }

ScratchScope::~ScratchScope() {
    if (--g_scratch.scopes == 0) {
        for (std::vector<U64>& buffer : g_scratch.buffers) buffer = std::vector<U64>();
    }
}

Radix::Radix(int base, int digits) : base_(base), digits_(digits), value_(1) {
    if (base < 2 || digits < 1) throw std::invalid_argument("radix");
    U64 value = 1;
    for (int i = 0; i < digits; ++i) {
        value *= static_cast<U64>(base);
        if (value > kMaxLimbRadix) throw std::invalid_argument("radix");
    }
    value_ = static_cast<std::uint32_t>(value);
    reciprocal_ = static_cast<U64>((static_cast<unsigned __int128>(1) << 64) / value_);
}

Radix Radix::For(int base) {
    int digits = 1;
    U64 value = static_cast<U64>(base);
    while (value * static_cast<U64>(base) <= kMaxLimbRadix) {
        value *= static_cast<U64>(base);
        ++digits;
    }
    return Radix(base, digits);
}

std::size_t Radix::MaxTransformTerms() const {
    const U64 top = static_cast<U64>(value_ - 1);
    return static_cast<std::size_t>(((U64{1} << 63) - 1) / (top * top));
}

void Normalise(Limbs& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

Limbs CarryColumns(const std::vector<U64>& columns, std::size_t count, const Radix& radix) {
    Limbs out;
    out.reserve(count + 2);
    U64 carry = 0;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(radix.DivMod(columns[i] + carry, carry));
    }
    while (carry > 0) out.push_back(radix.DivMod(carry, carry));
    Normalise(out);
    return out;
}

Limbs MultiplySchoolbook(const Limbs& a, const Limbs& b, const Radix& radix) {
    const Limbs& small = Shorter(a, b);
    const Limbs& large = Longer(a, b);
    Limbs result;
    if (small.empty()) return result;
    const std::size_t piece = radix.MaxTransformTerms();
    std::vector<U64> columns;
    for (std::size_t start = 0; start < small.size(); start += piece) {
        const std::size_t count = std::min(piece, small.size() - start);
        columns.assign(count + large.size() - 1, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const U64 factor = small[start + i];
            if (factor == 0) continue;
            U64* column = columns.data() + i;
            for (std::size_t j = 0; j < large.size(); ++j) column[j] += factor * large[j];
        }
        AddShifted(result, CarryColumns(columns, columns.size(), radix), start, radix);
    }
    return result;
}

Limbs MultiplyInPieces(const Limbs& a, const Limbs& b, std::size_t pieceLimbs, const Radix& radix) {
    const Limbs& small = Shorter(a, b);
    const Limbs& large = Longer(a, b);
    Limbs result;
    for (std::size_t start = 0; start < small.size(); start += pieceLimbs) {
        const std::size_t count = std::min(pieceLimbs, small.size() - start);
        Limbs piece(small.begin() + start, small.begin() + start + count);
        Normalise(piece);
        AddShifted(result, Multiply(piece, large, radix), start, radix);
    }
    return result;
}

Limbs Multiply(const Limbs& a, const Limbs& b, const Radix& radix) {
    if (a.empty() || b.empty()) return {};
    const std::size_t shorter = std::min(a.size(), b.size());
    if (shorter < kTransformMinLimbs) return MultiplySchoolbook(a, b, radix);
    if (shorter > radix.MaxTransformTerms()) {
        return MultiplyInPieces(a, b, radix.MaxTransformTerms(), radix);
    }
    const std::size_t terms = a.size() + b.size() - 1;
    const std::size_t length = ntt::TransformLength(terms);
    std::vector<U64>& product = Widened(0, a, length);
    ntt::Forward(product);
    if (&a == &b) {
        ntt::MultiplyPointwise(product.data(), product.data(), length);
    } else {
        std::vector<U64>& other = Widened(1, b, length);
        ntt::Forward(other);
        ntt::MultiplyPointwise(product.data(), other.data(), length);
    }
    ntt::Inverse(product);
    return CarryColumns(product, terms, radix);
}

void MultiplyAdd(Limbs& a, std::uint32_t factor, std::uint32_t addend, const Radix& radix) {
    U64 carry = addend;
    for (std::uint32_t& limb : a) limb = radix.DivMod(U64{limb} * factor + carry, carry);
    while (carry > 0) a.push_back(radix.DivMod(carry, carry));
    Normalise(a);
}

void AddShifted(Limbs& a, const Limbs& b, std::size_t offset, const Radix& radix) {
    if (b.empty()) return;
    if (a.size() < offset + b.size()) a.resize(offset + b.size(), 0);
    const std::uint32_t r = radix.value();
    std::uint32_t carry = 0;
    std::size_t i = offset;
    for (std::size_t j = 0; j < b.size(); ++j, ++i) {
        std::uint32_t sum = a[i] + b[j] + carry;  // below 2^22
        carry = sum >= r ? 1 : 0;
        a[i] = sum - carry * r;
    }
    for (; carry != 0 && i < a.size(); ++i) {
        if (++a[i] == r) {
            a[i] = 0;
        } else {
            carry = 0;
        }
    }
    if (carry != 0) a.push_back(1);
}

bool Subtract(Limbs& a, const Limbs& b, const Radix& radix) {
    if (b.size() > a.size()) return false;
    const std::uint32_t r = radix.value();
    std::uint32_t borrow = 0;
    std::size_t i = 0;
    for (; i < b.size(); ++i) {
        const std::uint32_t take = b[i] + borrow;
        borrow = a[i] < take ? 1 : 0;
        a[i] = a[i] + borrow * r - take;
    }
    for (; borrow != 0 && i < a.size(); ++i) {
        if (a[i] == 0) {
            a[i] = r - 1;
        } else {
            --a[i];
            borrow = 0;
        }
    }
    Normalise(a);
    return borrow == 0;
}

Limbs Power(std::uint32_t base, std::uint64_t exponent, const Radix& radix) {
    Limbs result = {1};
    int bit = 63;
    while (bit >= 0 && ((exponent >> bit) & 1) == 0) --bit;
    for (; bit >= 0; --bit) {
        result = Multiply(result, result, radix);
        if ((exponent >> bit) & 1) MultiplyAdd(result, base, 0, radix);
    }
    Normalise(result);
    return result;
}

const std::vector<U64>& FixedFactor::TransformAt(std::size_t length) {
    for (const auto& [cachedLength, transform] : transforms_) {
        if (cachedLength == length) return transform;
    }
    std::vector<U64> transform(length, 0);
    std::copy(value_.begin(), value_.end(), transform.begin());
    ntt::Forward(transform);
    ntt::Scale(transform.data(), length, ntt::LengthInverse(length));
    transforms_.emplace_back(length, std::move(transform));
    return transforms_.back().second;
}

Limbs FixedFactor::MultiplyBy(const Limbs& other) {
    if (other.empty() || value_.empty()) return {};
    const std::size_t shorter = std::min(other.size(), value_.size());
    if (shorter < kTransformMinLimbs || shorter > radix_.MaxTransformTerms()) {
        return Multiply(other, value_, radix_);
    }
    const std::size_t terms = other.size() + value_.size() - 1;
    const std::size_t length = ntt::TransformLength(terms);
    std::vector<U64>& product = Widened(0, other, length);
    ntt::Forward(product);
    ntt::MultiplyPointwise(product.data(), TransformAt(length).data(), length);
    ntt::InverseUnscaled(product);
    return CarryColumns(product, terms, radix_);
}

Limbs FixedFactor::Square() {
    const std::size_t n = value_.size();
    if (n < kTransformMinLimbs || n > radix_.MaxTransformTerms()) {
        return Multiply(value_, value_, radix_);
    }
    const std::size_t terms = 2 * n - 1;
    const std::size_t length = ntt::TransformLength(terms);
    const std::vector<U64>& transform = TransformAt(length);  // scaled by 1 / length
    std::vector<U64>& product = g_scratch.buffers[0];
    product.assign(transform.begin(), transform.end());
    ntt::MultiplyPointwise(product.data(), transform.data(), length);
    ntt::Scale(product.data(), length, length % ntt::kPrime);
    ntt::InverseUnscaled(product);
    return CarryColumns(product, terms, radix_);
}

}  // namespace quorvan::big
