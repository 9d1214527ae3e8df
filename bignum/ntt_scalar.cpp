// Number-theoretic transforms modulo two primes below 2^62
// ========================================================
//
// Products of long numbers are cyclic convolutions of their limbs, computed exactly by transforms
// over the integers modulo primes. This is the scalar transform: the reference that the lane
// transform (ntt_lanes.cpp, four primes below 2^31 in vector lanes) is tested against, and the
// transform where the processor has no lanes for it or a product is longer than the lanes take.
// Considered for it:
//
// - one 64-bit prime (2^64 - 2^32 + 1): its reduction needs no multiply, but every value must be
//   kept canonical (there is no spare bit), so a butterfly takes about twice the instructions of
//   the two primes' below, and a coefficient below the prime leaves room for 21-bit inputs only;
// - complex floating-point FFT: fast, but exactness needs error bounds we would have to prove;
// - three 32-bit primes: cheap products, but a third transform and a 96-bit recombination, and
//   without vector instructions no faster per bit than 64-bit arithmetic (with them: the lanes);
// - two primes below 2^62, p1 = 69 * 2^55 + 1 and p2 = 29 * 2^57 + 1, joined by the Chinese
//   remainder theorem (used here). Their product exceeds 2^123, so a coefficient may sum many
//   products of two 42-bit inputs: the big naturals put two 21-bit limbs in one point, which
//   halves the transform length and pays for the second prime. Because 4p < 2^64, values may lie
//   anywhere in [0, 4p) between steps (lazy reduction, after Harvey), and a butterfly is one
//   product by a twiddle and a few adds and compares.
//
// Products: a butterfly multiplies by a fixed twiddle w with Shoup's method, a * w - q * p with
// q = (a * floor(w 2^64 / p)) >> 64, in [0, 2p) for any 64-bit a. The quotient needs no division:
// w 2^64 = quotient * p + (w 2^64 mod p), and the last term is w's Montgomery form, so the
// quotient is -(Montgomery form) / p, exact, i.e. its product with -1/p mod 2^64. Pointwise
// products of two spectra are Montgomery products MontMul(a, b) = a * b / 2^64 mod p (in
// [0, 2p) for a * b < p 2^64); ToCoefficients takes out that 2^-64 with the inverse's factor of
// the length, unless a factor was prepared with that scaling in its points (PrepareAsFactor,
// once for a transform that multiplies many numbers).
//
// Layout: Forward is decimation in frequency (Gentleman-Sande) from natural order to
// bit-reversed order, values in [0, 2p); the inverse is decimation in time (Cooley-Tukey) from
// bit-reversed order back to natural order, values in [0, 4p). The pair never needs a
// bit-reversal permutation. The twiddle table holds, for every half-length h, the powers
// w_(2h)^j (j < h) at index h + j; that layout does not depend on the transform length, so one
// table up to 2^13 points (128 KB a prime, made by the compiler) serves all, and the inverse reads
// the same table backwards. Stages of longer transforms take each root as the product of a table
// entry and one of a few powers kept for that stage: two products a butterfly, in stages that
// stream through memory anyway, instead of a table of up to 32 bytes a point (twice the
// spectrum, which a fresh process pays for in page faults, and no faster). Transforms longer than
// a block that fits the first-level cache do one stage over the whole array and recurse into the
// halves; inside a block two stages go in one pass, so each value is loaded and stored once for
// two stages.
//
// Threads: a transform of kParallelPoints or more shares its top stages out over the pool's
// threads (parallel.h), each stage in equal runs of butterflies, then its blocks, one a task;
// the pointwise products and the Chinese remainder share their runs. A few pieces a thread, so
// that a thread the system holds back leaves the others less to wait for. The tables of roots
// are shared by the threads: the short stages' one is constant, the long stages' ones are made
// once each and then only read.

#include "bignum/ntt_scalar.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "bignum/parallel.h"
#include "bignum/wide_multiply.h"

namespace quorvan::ntt::scalar {
namespace {

using U64 = std::uint64_t;
using U128 = unsigned __int128;

constexpr int kMaxLog = 55;                                 // both primes have roots of order 2^55
constexpr std::size_t kBlockPoints = std::size_t{1} << 12;  // 32 KB: one block in L1
// Long transforms share their work out in at most kMaxPieces pieces.
constexpr std::size_t kMaxPieces = 16;
constexpr std::size_t kPiecesPerThread = 4;
static_assert(kMaxLengthLog <= kMaxLog, "transforms of the primes' roots only");

constexpr U64 kPrime1 = kHighWeight;                 // 69 * 2^55 + 1, generator 5
constexpr U64 kPrime2 = 29ull * (U64{1} << 57) + 1;  // generator 3

// -p^-1 mod 2^64 by Newton's iteration (each step doubles the correct low bits).
constexpr U64 NegativeInverse(U64 p) {
    U64 inverse = p;  // correct to 3 bits for odd p
    for (int i = 0; i < 5; ++i) inverse *= 2 - p * inverse;
    return U64{0} - inverse;
}

// All-ones when `condition`, else zero: selects without a branch, since the conditions below
// are coin flips on transform data and mispredicted branches would dominate.
inline U64 Mask(bool condition) { return U64{0} - static_cast<U64>(condition); }

template <U64 kP, U64 kGenerator>
struct Field {
    static constexpr U64 kModulus = kP;
    static constexpr U64 kTwice = 2 * kP;
    static constexpr U64 kNegInverse = NegativeInverse(kP);
    static constexpr U64 kRoot = kGenerator;

    // a * b / 2^64 mod p, in [0, 2p), for a * b < p * 2^64.
    static U64 MontMul(U64 a, U64 b) {
#if QUORVAN_WIDE_MULTIPLY
        const U128 t = static_cast<U128>(a) * b;
        const U64 m = static_cast<U64>(t) * kNegInverse;
        return static_cast<U64>((t + static_cast<U128>(m) * kP) >> 64);
#else
        // The low halves of a * b and m * p add up to 0 or 2^64: a carry unless both are 0.
        const U64 low = a * b;
        const U64 m = low * kNegInverse;
        return MulHigh(a, b) + MulHigh(m, kP) + static_cast<U64>(low != 0);
#endif
    }
    // [0, 2 * bound) to [0, bound).
    static U64 Fold(U64 a, U64 bound) { return a - (bound & Mask(a >= bound)); }
};

using Field1 = Field<kPrime1, 5>;
using Field2 = Field<kPrime2, 3>;
static_assert(kPrime1 < kPrime2, "ToCoefficients takes a residue mod p1 as one mod p2");
static_assert(kPrime2 < (U64{1} << kPartBits), "values up to 4p must fit 64 bits");

constexpr U64 MulMod(U64 a, U64 b, U64 p) { return static_cast<U64>(static_cast<U128>(a) * b % p); }

constexpr U64 PowMod(U64 base, U64 exponent, U64 p) {
    U64 result = 1;
    base %= p;
    while (exponent > 0) {
        if (exponent & 1) result = MulMod(result, base, p);
        base = MulMod(base, base, p);
        exponent >>= 1;
    }
    return result;
}

// x * 2^64 mod p: x in Montgomery form.
constexpr U64 ToMontgomery(U64 x, U64 p) {
    return static_cast<U64>((static_cast<U128>(x) << 64) % p);
}

// 1 / p1 mod p2 in Montgomery form, for the Chinese remainder.
constexpr U64 kInverse1 = ToMontgomery(PowMod(kPrime1, kPrime2 - 2, kPrime2), kPrime2);

// A twiddle w with its Shoup quotient floor(w * 2^64 / p).
struct Twiddle {
    U64 value;
    U64 quotient;
};

// The table holds the twiddles of half-lengths up to kTableHalf (128 KB a prime). Longer stages
// take each twiddle as a product of two: see LongStage.
constexpr std::size_t kTableHalf = std::size_t{1} << 12;

// The table, index h + j holding w_(2h)^j with w the root of order 2h, made by the compiler: in
// the program's read-only data a fresh process maps it from the file some 16 pages a fault (the
// system's fault-around), where a table made at run time takes a fault every 4 KB page, 64 of
// them for a transform of 2^13 points: a visible part of a short conversion's process. Each
// twiddle of the longest half-length is the one before times the root; the shorter half-lengths
// take every other twiddle of the next longer one.
template <class F>
struct RootTable {
    Twiddle entries[2 * kTableHalf];

    constexpr RootTable() : entries() {
        constexpr U64 p = F::kModulus;
        const U64 root = PowMod(F::kRoot, (p - 1) / (2 * kTableHalf), p);
        U64 w = 1;
        for (std::size_t j = 0; j < kTableHalf; ++j) {
            entries[kTableHalf + j] =
                Twiddle{w, static_cast<U64>((static_cast<U128>(w) << 64) / p)};
            w = MulMod(w, root, p);
        }
        for (std::size_t h = kTableHalf / 2; h >= 1; h /= 2) {
            for (std::size_t j = 0; j < h; ++j) entries[h + j] = entries[2 * h + 2 * j];
        }
    }
};

template <class F>
constexpr RootTable<F> kRootTable{};

// w * 2^64 = quotient * p + (w * 2^64 mod p), so the quotient is the exact division
// (-(w * 2^64 mod p)) / p, which modulo 2^64 is a product with -1 / p.
template <class F>
Twiddle MakeTwiddle(U64 w) {
    constexpr U64 p = F::kModulus;
    constexpr U64 toMontgomery = MulMod(ToMontgomery(1, p), ToMontgomery(1, p), p);  // 2^128 mod p
    const U64 montgomery = F::Fold(F::MontMul(w, toMontgomery), p);
    return Twiddle{w, montgomery * F::kNegInverse};
}

// -w from w: p - w, and floor((p - w) 2^64 / p) = 2^64 - 1 - floor(w 2^64 / p), as w 2^64 / p
// is never whole.
template <class F>
Twiddle Negated(const Twiddle& w) {
    return Twiddle{F::kModulus - w.value, ~w.quotient};
}

// Twiddles for transforms of any length, of the half-lengths up to kTableHalf. The inverse
// transform takes its roots from the same table: w_(2h)^-j = -w_(2h)^(h - j).
template <class F>
const Twiddle* Twiddles() {
    return kRootTable<F>.entries;
}

// A stage of half-length h above kTableHalf takes the twiddle of j = q * m + r (m = h /
// kTableHalf, r < m) as w_(2h)^(q m) * w_(2h)^r: the first factor is w_(2 kTableHalf)^q from the
// table, the second one of m powers kept here for each such stage; a butterfly makes two
// products. These stages stream through arrays far larger than the caches, so the extra product
// costs little, and a table of the full length (32 bytes a point for both primes, twice a
// product's spectrum) is not needed.
struct LongStage {
    std::vector<Twiddle> forward;  // w_(2h)^r
    std::vector<Twiddle> inverse;  // -w_(2h)^-r: the inverse's butterfly takes negated twiddles
};

template <class F>
const LongStage& LongStageTwiddles(std::size_t h) {
    // By log2(h / kTableHalf), shared by the threads; each made once and then only read.
    static std::array<LongStage, kMaxLog> stages;
    static std::array<std::atomic<bool>, kMaxLog> made{};
    static std::mutex making;
    std::size_t index = 0;
    while ((kTableHalf << (index + 1)) <= h) ++index;
    LongStage& stage = stages[index];
    if (made[index].load(std::memory_order_acquire)) return stage;
    const std::lock_guard<std::mutex> lock(making);
    if (made[index].load(std::memory_order_relaxed)) return stage;
    constexpr U64 p = F::kModulus;
    const std::size_t m = h / kTableHalf;
    const U64 root = PowMod(F::kRoot, (p - 1) / (2 * h), p);
    stage.forward.resize(m);
    stage.inverse.resize(m);
    for (std::size_t r = 0; r < m; ++r) {
        stage.forward[r] = MakeTwiddle<F>(PowMod(root, r, p));
        stage.inverse[r] = MakeTwiddle<F>(PowMod(root, h - r, p));  // w^(h - r) = -w^-r
    }
    made[index].store(true, std::memory_order_release);
    return stage;
}

// a * w mod p in [0, 2p), for any a below 2^64 (Shoup's product).
template <class F>
inline U64 MulTwiddle(U64 a, const Twiddle& w) {
    const U64 estimate = MulHigh(a, w.quotient);
    return a * w.value - estimate * F::kModulus;
}

// One decimation-in-frequency stage of half-length h over a[0, 2h), the butterflies j in
// [begin, end) of it: [0, 2p) in and out.
template <class F>
void ForwardStage(U64* a, std::size_t h, const Twiddle* roots, std::size_t begin = 0,
                  std::size_t end = 0) {
    if (end == 0) end = h;
    U64* hi = a + h;
    for (std::size_t j = begin; j < end; ++j) {
        const U64 x = a[j];
        const U64 y = hi[j];
        a[j] = F::Fold(x + y, F::kTwice);
        hi[j] = MulTwiddle<F>(x - y + F::kTwice, roots[h + j]);
    }
}

// ForwardStage for h above kTableHalf (see LongStage); begin and end multiples of
// h / kTableHalf.
template <class F>
void ForwardLongStage(U64* a, std::size_t h, const Twiddle* roots, std::size_t begin = 0,
                      std::size_t end = 0) {
    const LongStage& stage = LongStageTwiddles<F>(h);
    const std::size_t m = h / kTableHalf;
    if (end == 0) end = h;
    for (std::size_t q = begin / m; q < end / m; ++q) {
        const Twiddle coarse = roots[kTableHalf + q];
        U64* lo = a + q * m;
        U64* hi = lo + h;
        for (std::size_t r = 0; r < m; ++r) {
            const U64 x = lo[r];
            const U64 y = hi[r];
            lo[r] = F::Fold(x + y, F::kTwice);
            hi[r] = MulTwiddle<F>(MulTwiddle<F>(x - y + F::kTwice, stage.forward[r]), coarse);
        }
    }
}

// The stages of half-lengths h and h / 2 over a[0, 2h) in one pass: each value is loaded and
// stored once for two stages.
template <class F>
void ForwardTwoStages(U64* a, std::size_t h, const Twiddle* roots) {
    const std::size_t q = h / 2;
    U64* a1 = a + q;
    U64* a2 = a + h;
    U64* a3 = a2 + q;
    for (std::size_t j = 0; j < q; ++j) {
        const U64 x0 = a[j];
        const U64 x1 = a1[j];
        const U64 x2 = a2[j];
        const U64 x3 = a3[j];
        const U64 b0 = F::Fold(x0 + x2, F::kTwice);
        const U64 b1 = F::Fold(x1 + x3, F::kTwice);
        const U64 b2 = MulTwiddle<F>(x0 - x2 + F::kTwice, roots[h + j]);
        const U64 b3 = MulTwiddle<F>(x1 - x3 + F::kTwice, roots[h + q + j]);
        const Twiddle& w = roots[q + j];
        a[j] = F::Fold(b0 + b1, F::kTwice);
        a1[j] = MulTwiddle<F>(b0 - b1 + F::kTwice, w);
        a2[j] = F::Fold(b2 + b3, F::kTwice);
        a3[j] = MulTwiddle<F>(b2 - b3 + F::kTwice, w);
    }
}

template <class F>
void ForwardBlock(U64* a, std::size_t n, const Twiddle* roots) {
    if (n > kBlockPoints) {
        if (n / 2 > kTableHalf) {
            ForwardLongStage<F>(a, n / 2, roots);
        } else {
            ForwardStage<F>(a, n / 2, roots);
        }
        ForwardBlock<F>(a, n / 2, roots);
        ForwardBlock<F>(a + n / 2, n / 2, roots);
        return;
    }
    std::size_t h = n / 2;
    for (; h >= 4; h /= 4) {
        for (std::size_t start = 0; start < n; start += 2 * h) {
            ForwardTwoStages<F>(a + start, h, roots);
        }
    }
    if (h == 2) {
        for (std::size_t start = 0; start < n; start += 4) ForwardStage<F>(a + start, 2, roots);
    }
    if (n < 2) return;
    for (std::size_t i = 0; i < n; i += 2) {  // the last stage's twiddles are all 1
        const U64 x = a[i];
        const U64 y = a[i + 1];
        a[i] = F::Fold(x + y, F::kTwice);
        a[i + 1] = F::Fold(x - y + F::kTwice, F::kTwice);
    }
}

// One decimation-in-time stage of half-length h over a[0, 2h), the butterflies j in
// [begin, end) of it: [0, 4p) in and out. With t = y * w^(h - j) = -(y * w^-j), the outputs
// x + y * w^-j and x - y * w^-j are x - t and x + t.
template <class F>
void InverseStage(U64* a, std::size_t h, const Twiddle* roots, std::size_t begin = 0,
                  std::size_t end = 0) {
    if (end == 0) end = h;
    U64* hi = a + h;
    if (begin == 0) {
        const U64 x0 = F::Fold(a[0], F::kTwice);
        const U64 t0 = F::Fold(hi[0], F::kTwice);  // the twiddle of j = 0 is 1
        a[0] = x0 + t0;
        hi[0] = x0 - t0 + F::kTwice;
        begin = 1;
    }
    const Twiddle* reversed = roots + 2 * h;
    for (std::size_t j = begin; j < end; ++j) {
        const U64 x = F::Fold(a[j], F::kTwice);
        const U64 t = MulTwiddle<F>(hi[j], reversed[-static_cast<std::ptrdiff_t>(j)]);
        a[j] = x - t + F::kTwice;
        hi[j] = x + t;
    }
}

// InverseStage for h above kTableHalf: -w_(2h)^-j = w_(2 kTableHalf)^-q * (-w_(2h)^-r), the
// first factor 1 for q = 0 and otherwise -w_(2 kTableHalf)^(kTableHalf - q) from the table.
template <class F>
void InverseLongStage(U64* a, std::size_t h, const Twiddle* roots, std::size_t begin = 0,
                      std::size_t end = 0) {
    const LongStage& stage = LongStageTwiddles<F>(h);
    const std::size_t m = h / kTableHalf;
    const Twiddle one = MakeTwiddle<F>(1);
    if (end == 0) end = h;
    for (std::size_t q = begin / m; q < end / m; ++q) {
        const Twiddle coarse = q == 0 ? one : Negated<F>(roots[2 * kTableHalf - q]);
        U64* lo = a + q * m;
        U64* hi = lo + h;
        for (std::size_t r = 0; r < m; ++r) {
            const U64 x = F::Fold(lo[r], F::kTwice);
            const U64 t = MulTwiddle<F>(MulTwiddle<F>(hi[r], stage.inverse[r]), coarse);
            lo[r] = x - t + F::kTwice;
            hi[r] = x + t;
        }
    }
}

// Inverse butterflies on values in [0, 4p): with the twiddle 1, and with w^-j given as the
// table's w^(h - j) = -w^-j.
template <class F>
inline void InverseButterflyOne(U64& x, U64& y) {
    const U64 u = F::Fold(x, F::kTwice);
    const U64 t = F::Fold(y, F::kTwice);
    x = u + t;
    y = u - t + F::kTwice;
}

template <class F>
inline void InverseButterfly(U64& x, U64& y, const Twiddle& negated) {
    const U64 u = F::Fold(x, F::kTwice);
    const U64 t = MulTwiddle<F>(y, negated);
    x = u - t + F::kTwice;
    y = u + t;
}

// The stages of half-lengths h and 2h over a[0, 4h) in one pass.
template <class F>
void InverseTwoStages(U64* a, std::size_t h, const Twiddle* roots) {
    U64* a1 = a + h;
    U64* a2 = a1 + h;
    U64* a3 = a2 + h;
    InverseButterflyOne<F>(a[0], a1[0]);
    InverseButterflyOne<F>(a2[0], a3[0]);
    InverseButterflyOne<F>(a[0], a2[0]);
    InverseButterfly<F>(a1[0], a3[0], roots[3 * h]);
    for (std::size_t j = 1; j < h; ++j) {
        U64 x0 = a[j];
        U64 x1 = a1[j];
        U64 x2 = a2[j];
        U64 x3 = a3[j];
        const Twiddle& w = roots[2 * h - j];
        InverseButterfly<F>(x0, x1, w);
        InverseButterfly<F>(x2, x3, w);
        InverseButterfly<F>(x0, x2, roots[4 * h - j]);
        InverseButterfly<F>(x1, x3, roots[3 * h - j]);
        a[j] = x0;
        a1[j] = x1;
        a2[j] = x2;
        a3[j] = x3;
    }
}

template <class F>
void InverseBlock(U64* a, std::size_t n, const Twiddle* roots) {
    if (n > kBlockPoints) {
        InverseBlock<F>(a, n / 2, roots);
        InverseBlock<F>(a + n / 2, n / 2, roots);
        if (n / 2 > kTableHalf) {
            InverseLongStage<F>(a, n / 2, roots);
        } else {
            InverseStage<F>(a, n / 2, roots);
        }
        return;
    }
    if (n >= 2) {
        for (std::size_t i = 0; i < n; i += 2) {  // the first stage's twiddles are all 1
            const U64 x = F::Fold(a[i], F::kTwice);
            const U64 t = F::Fold(a[i + 1], F::kTwice);
            a[i] = x + t;
            a[i + 1] = x - t + F::kTwice;
        }
    }
    for (std::size_t h = 2; h < n;) {
        if (4 * h <= n) {
            for (std::size_t start = 0; start < n; start += 4 * h) {
                InverseTwoStages<F>(a + start, h, roots);
            }
            h *= 4;
        } else {
            for (std::size_t start = 0; start < n; start += 2 * h) {
                InverseStage<F>(a + start, h, roots);
            }
            h *= 2;
        }
    }
}

// How many pieces the top stages of a transform of n points split into for the pool's threads:
// 1 below kParallelPoints, where a step of the pool costs more than it saves. A few pieces a
// thread, so that a thread the system holds back leaves others less to wait for.
std::size_t Pieces(std::size_t n) {
    if (n < kParallelPoints) return 1;
    const std::size_t threads = parallel::Threads();
    if (threads == 1) return 1;
    std::size_t pieces = 1;
    while (pieces < kPiecesPerThread * threads && 2 * pieces <= kMaxPieces) pieces *= 2;
    return pieces;
}

// A stage of half-length h over every block of 2h points of a[0, n), its n / 2 butterflies
// shared out in `pieces` equal runs (pieces divides n / 2, and each run lies in one block).
template <class F, bool kForward>
void SharedStage(U64* a, std::size_t n, std::size_t h, const Twiddle* roots, std::size_t pieces) {
    const std::size_t run = n / 2 / pieces;
    parallel::ForEach(pieces, [&](std::size_t piece) {
        const std::size_t first = piece * run;  // butterfly index over all blocks
        U64* block = a + first / h * 2 * h;
        const std::size_t begin = first % h;
        const std::size_t end = begin + run;
        if (kForward) {
            if (h > kTableHalf) {
                ForwardLongStage<F>(block, h, roots, begin, end);
            } else {
                ForwardStage<F>(block, h, roots, begin, end);
            }
        } else if (h > kTableHalf) {
            InverseLongStage<F>(block, h, roots, begin, end);
        } else {
            InverseStage<F>(block, h, roots, begin, end);
        }
    });
}

// Long transforms: the top stages shared out over the threads, then the blocks they leave, one a
// thread.
template <class F>
void ForwardTransform(U64* a, std::size_t n) {
    const Twiddle* roots = Twiddles<F>();
    const std::size_t pieces = Pieces(n);
    if (pieces == 1) return ForwardBlock<F>(a, n, roots);
    std::size_t blocks = 1;
    for (; blocks < pieces; blocks *= 2) {
        const std::size_t h = n / blocks / 2;
        SharedStage<F, true>(a, n, h, roots, pieces);
    }
    parallel::ForEach(
        blocks, [&](std::size_t i) { ForwardBlock<F>(a + i * (n / blocks), n / blocks, roots); });
}

template <class F>
void InverseTransform(U64* a, std::size_t n) {
    const Twiddle* roots = Twiddles<F>();
    const std::size_t pieces = Pieces(n);
    if (pieces == 1) return InverseBlock<F>(a, n, roots);
    parallel::ForEach(
        pieces, [&](std::size_t i) { InverseBlock<F>(a + i * (n / pieces), n / pieces, roots); });
    for (std::size_t blocks = pieces; blocks > 1; blocks /= 2) {
        const std::size_t h = n / blocks;
        SharedStage<F, false>(a, n, h, roots, pieces);
    }
}

// Runs body(begin, end) over [0, n) in runs shared out over the threads.
template <class Body>
void SharedRuns(std::size_t n, const Body& body) {
    const std::size_t pieces = Pieces(n);
    if (pieces == 1) return body(std::size_t{0}, n);
    parallel::ForEach(pieces,
                      [&](std::size_t i) { body(i * (n / pieces), (i + 1) * (n / pieces)); });
}

template <class F>
void MultiplyPointwise(U64* out, const U64* a, const U64* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = F::MontMul(a[i], b[i]);
}

// 2^128 / length mod p: undoes the pointwise product's 2^-64 and the inverse's factor length,
// applied by one more Montgomery product. length divides p - 1, so 1 / length is
// p - (p - 1) / length.
template <class F>
U64 UnscaleFactor(std::size_t length) {
    constexpr U64 p = F::kModulus;
    constexpr U64 twoTo128 = MulMod(ToMontgomery(1, p), ToMontgomery(1, p), p);
    return MulMod(twoTo128, p - (p - 1) / length, p);
}

// a[i] = a[i] * factor / 2^64 mod p, in [0, 2p).
template <class F>
void ScalePoints(U64* a, std::size_t n, U64 factor) {
    for (std::size_t i = 0; i < n; ++i) a[i] = F::MontMul(a[i], factor);
}

// The Chinese remainder of the inverse transforms' residues (in [0, 4p)), times factor / 2^64
// under each prime when kScale: c = r1 + p1 * ((r2 - r1) / p1 mod p2), below p1 * p2, kept as r1
// and the factor of p1.
template <bool kScale>
void Combine(U64* first, U64* second, std::size_t n, U64 factor1, U64 factor2) {
    for (std::size_t i = 0; i < n; ++i) {
        U64 r1;
        U64 r2;
        if (kScale) {
            r1 = Field1::Fold(Field1::MontMul(first[i], factor1), kPrime1);
            r2 = Field2::Fold(Field2::MontMul(second[i], factor2), kPrime2);
        } else {
            r1 = Field1::Fold(Field1::Fold(first[i], Field1::kTwice), kPrime1);
            r2 = Field2::Fold(Field2::Fold(second[i], Field2::kTwice), kPrime2);
        }
        const U64 difference = r2 - r1 + (kPrime2 & Mask(r2 < r1));
        first[i] = r1;
        second[i] = Field2::Fold(Field2::MontMul(difference, kInverse1), kPrime2);
    }
}

}  // namespace

void SetDigits(U64* data, std::size_t n, const std::uint32_t* digits, std::size_t count,
               std::uint32_t radix) {
    const std::size_t pairs = count / 2;
    for (std::size_t i = 0; i < pairs; ++i)
        data[i] = digits[2 * i] + U64{radix} * digits[2 * i + 1];
    std::size_t used = pairs;
    if (count % 2 != 0) data[used++] = digits[count - 1];
    std::fill(data + used, data + n, 0);
}

void Forward(U64* data, std::size_t n) {
    U64* first = data;
    U64* second = first + n;
    SharedRuns(n, [&](std::size_t begin, std::size_t end) {
        std::copy(first + begin, first + end, second + begin);
    });
    ForwardTransform<Field1>(first, n);
    ForwardTransform<Field2>(second, n);
}

void PrepareAsFactor(U64* data, std::size_t n) {
    const U64 factor1 = UnscaleFactor<Field1>(n);
    const U64 factor2 = UnscaleFactor<Field2>(n);
    U64* first = data;
    U64* second = first + n;
    SharedRuns(n, [&](std::size_t begin, std::size_t end) {
        ScalePoints<Field1>(first + begin, end - begin, factor1);
        ScalePoints<Field2>(second + begin, end - begin, factor2);
    });
}

void Multiply(U64* out, const U64* x, const U64* y, std::size_t n) {
    SharedRuns(n, [&](std::size_t begin, std::size_t end) {
        MultiplyPointwise<Field1>(out + begin, x + begin, y + begin, end - begin);
        MultiplyPointwise<Field2>(out + n + begin, x + n + begin, y + n + begin, end - begin);
    });
}

void MultiplyByTransformOf(U64* data, std::size_t n, const std::uint32_t* digits, std::size_t count,
                           std::uint32_t radix, U64* values) {
    SetDigits(values, n, digits, count, radix);
    ForwardTransform<Field1>(values, n);
    U64* first = data;
    SharedRuns(n, [&](std::size_t begin, std::size_t end) {
        MultiplyPointwise<Field1>(first + begin, first + begin, values + begin, end - begin);
    });
    SetDigits(values, n, digits, count, radix);
    ForwardTransform<Field2>(values, n);
    U64* second = first + n;
    SharedRuns(n, [&](std::size_t begin, std::size_t end) {
        MultiplyPointwise<Field2>(second + begin, second + begin, values + begin, end - begin);
    });
}

void ToCoefficients(U64* data, std::size_t n, int preparedOperands) {
    U64* first = data;
    U64* second = first + n;
    InverseTransform<Field1>(first, n);
    InverseTransform<Field2>(second, n);
    const U64 unscale1 = UnscaleFactor<Field1>(n);
    const U64 unscale2 = UnscaleFactor<Field2>(n);
    SharedRuns(n, [&](std::size_t begin, std::size_t end) {
        U64* x = first + begin;
        U64* y = second + begin;
        const std::size_t count = end - begin;
        switch (preparedOperands) {
            case 0:
                Combine<true>(x, y, count, unscale1, unscale2);
                break;
            case 1:
                Combine<false>(x, y, count, 0, 0);
                break;
            default:  // a prepared factor squared: one scaling too many, undone by MontMul with n
                Combine<true>(x, y, count, n % kPrime1, n % kPrime2);
                break;
        }
    });
}

}  // namespace quorvan::ntt::scalar
