// Number-theoretic transform modulo p = 2^64 - 2^32 + 1
// =====================================================
//
// Products of long numbers are cyclic convolutions of their limbs, computed exactly by a
// transform over the integers modulo a prime. Considered:
//
// - three 32-bit primes and the Chinese remainder theorem: room for 32-bit limbs, but three
//   transforms per operand and a 96-bit recombination with a division per coefficient;
// - complex floating-point FFT: fast, but exactness needs error bounds we would have to prove;
// - one 64-bit prime, this one. p - 1 = 2^32 (2^32 - 1), so it has roots of unity of every
//   power-of-two order up to 2^32, and 2^64 = 2^32 - 1 (mod p), 2^96 = -1 (mod p), so a 128-bit
//   product reduces with shifts, adds and one 32x32 multiply, no division. One transform per
//   operand. The price is smaller limbs: a coefficient of the product sums up to `terms`
//   products of two limbs and must stay below p, which big_natural.cpp enforces by keeping
//   limbs below 2^21 (2^21 terms of 2^42 stay below 2^63).
//
// Layout: Forward is decimation in frequency (Gentleman-Sande) from natural order to
// bit-reversed order; Inverse is decimation in time (Cooley-Tukey) from bit-reversed order back
// to natural order. The pair never needs a bit-reversal permutation. The twiddle table holds, for
// every half-length h, the powers w_(2h)^j (j < h) at index h + j; that layout does not depend on
// the transform length, so one table, grown to the longest transform so far, serves all.
//
// Every residue is kept canonical (below p) between operations.

#include "engine/ntt.h"

#include <stdexcept>

namespace quorvan::ntt {
namespace {

using U64 = std::uint64_t;
using U128 = unsigned __int128;

constexpr U64 kEpsilon = 0xFFFFFFFFull;  // 2^64 mod p
constexpr U64 kGenerator = 7;            // generates the multiplicative group mod p
constexpr int kMaxLog = 32;              // p - 1 = 2^32 * odd

// All-ones when `condition`, else zero: selects without a branch, since the conditions below
// are coin flips on transform data and mispredicted branches would dominate.
inline U64 Mask(bool condition) { return U64{0} - static_cast<U64>(condition); }

inline U64 Reduce(U128 x) {
    const U64 low = static_cast<U64>(x);
    const U64 high = static_cast<U64>(x >> 64);
    const U64 highHigh = high >> 32;      // weight 2^96 = -1
    const U64 highLow = high & kEpsilon;  // weight 2^64 = 2^32 - 1
    U64 t = low - highHigh;
    t -= kEpsilon & Mask(low < highHigh);  // borrowed 2^64 = epsilon
    const U64 middle = highLow * kEpsilon;
    U64 sum = t + middle;
    sum += kEpsilon & Mask(sum < middle);  // carried 2^64 = epsilon
    return sum - (kPrime & Mask(sum >= kPrime));
}

inline U64 Mul(U64 a, U64 b) { return Reduce(static_cast<U128>(a) * b); }

inline U64 Sub(U64 a, U64 b) { return (a - b) + (kPrime & Mask(a < b)); }

inline U64 Add(U64 a, U64 b) { return Sub(a, kPrime - b); }

U64 Power(U64 base, U64 exponent) {
    U64 result = 1;
    while (exponent > 0) {
        if (exponent & 1) result = Mul(result, base);
        base = Mul(base, base);
        exponent >>= 1;
    }
    return result;
}

// Twiddles for transforms up to `length`: index h + j holds w_(2h)^j, w the root of order 2h
// (its inverse when `inverse`).
const std::vector<U64>& Twiddles(std::size_t length, bool inverse) {
    thread_local std::vector<U64> tables[2];
    std::vector<U64>& table = tables[inverse ? 1 : 0];
    if (table.size() >= length) return table;
    std::vector<U64> grown(length);
    for (std::size_t h = 1; h < length; h *= 2) {
        U64 root = Power(kGenerator, (kPrime - 1) / (2 * h));
        if (inverse) root = Power(root, kPrime - 2);
        U64 w = 1;
        for (std::size_t j = 0; j < h; ++j) {
            grown[h + j] = w;
            w = Mul(w, root);
        }
    }
    table.swap(grown);
    return table;
}

void CheckLength(std::size_t length) {
    if (length == 0 || (length & (length - 1)) != 0 || length > (std::size_t{1} << (kMaxLog - 1))) {
        throw std::length_error("transform length");
    }
}

}  // namespace

std::size_t TransformLength(std::size_t terms) {
    std::size_t length = 1;
    while (length < terms) length *= 2;
    return length;
}

void Forward(std::vector<U64>& data) {
    const std::size_t n = data.size();
    CheckLength(n);
    const U64* roots = Twiddles(n, false).data();
    U64* a = data.data();
    for (std::size_t h = n / 2; h >= 1; h /= 2) {
        for (std::size_t start = 0; start < n; start += 2 * h) {
            U64* lo = a + start;
            U64* hi = lo + h;
            for (std::size_t j = 0; j < h; ++j) {
                const U64 u = lo[j];
                const U64 v = hi[j];
                lo[j] = Add(u, v);
                hi[j] = Mul(Sub(u, v), roots[h + j]);
            }
        }
    }
}

void InverseUnscaled(std::vector<U64>& data) {
    const std::size_t n = data.size();
    CheckLength(n);
    const U64* roots = Twiddles(n, true).data();
    U64* a = data.data();
    for (std::size_t h = 1; h < n; h *= 2) {
        for (std::size_t start = 0; start < n; start += 2 * h) {
            U64* lo = a + start;
            U64* hi = lo + h;
            for (std::size_t j = 0; j < h; ++j) {
                const U64 u = lo[j];
                const U64 v = Mul(hi[j], roots[h + j]);
                lo[j] = Add(u, v);
                hi[j] = Sub(u, v);
            }
        }
    }
}

void Inverse(std::vector<U64>& data) {
    InverseUnscaled(data);
    Scale(data.data(), data.size(), LengthInverse(data.size()));
}

U64 LengthInverse(std::size_t length) { return Power(length, kPrime - 2); }

void Scale(U64* a, std::size_t count, U64 factor) {
    for (std::size_t i = 0; i < count; ++i) a[i] = Mul(a[i], factor);
}

void MultiplyPointwise(U64* a, const U64* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) a[i] = Mul(a[i], b[i]);
}

}  // namespace quorvan::ntt
