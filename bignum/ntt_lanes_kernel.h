// The lane transform's passes, written once for vectors of kLanes 32-bit lanes: each of
// bignum/ntt_lanes_128.cpp, ntt_lanes_256.cpp and ntt_lanes_512.cpp defines QUORVAN_LANE_BITS
// and includes this file, compiled for its instruction set. See ntt_lanes.cpp for the
// algorithm; here is the arithmetic and the order of the passes.
//
// Arithmetic modulo p < 2^31 on values kept in [0, p): a sum or a difference plus p stays below
// 2^32 and one unsigned minimum, min(x, x - p), brings it back. A product by a fixed factor w is
// Shoup's, x w - floor(x w' / 2^32) p with w' = floor(w 2^32 / p), in [0, 2p) for any 32-bit x;
// a product of two variables is Montgomery's, x y / 2^32 mod p. Vector extensions of the compiler
// give the lane-wise sums, differences and low products; the high halves of products, the
// minimum and the shuffles come from each instruction set.
//
// Only built-in types, intrinsics and static functions here, no library code: this file is
// compiled with instructions that not every processor has, and an inline library function
// compiled here might stand in for the ordinary one elsewhere in the program.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "bignum/ntt_lanes.h"

#if QUORVAN_LANE_BITS == 512
#if !defined(__AVX512F__)
#error "the 512-bit kernel needs AVX-512F"
#endif
#include <immintrin.h>
#elif QUORVAN_LANE_BITS == 256
#if !defined(__AVX2__)
#error "the 256-bit kernel needs AVX2"
#endif
#include <immintrin.h>
#elif QUORVAN_LANE_BITS == 128
#if defined(__wasm_simd128__)
#include "bignum/wasm_extended_product.h"
#elif defined(__SSE4_1__)
#include <immintrin.h>
#else
#error "the 128-bit kernel needs SSE4.1 or WebAssembly SIMD"
#endif
#else
#error "QUORVAN_LANE_BITS: 128, 256 or 512"
#endif

namespace quorvan::ntt::lanes {
namespace {

constexpr std::size_t kLanes = QUORVAN_LANE_BITS / 32;
// A block of kLanes rows of kLanes points: the smallest the passes work on, held in registers.
constexpr std::size_t kSquare = kLanes * kLanes;
static_assert(kSquare <= (std::size_t{1} << kMinLengthLog), "a transform holds a register block");

typedef U32 Vec __attribute__((vector_size(QUORVAN_LANE_BITS / 8)));

// The instruction set's part: the high halves of lane-wise products and the unsigned minimum.
#if QUORVAN_LANE_BITS == 512
// The zero-masking forms with every lane selected: GCC warns of the unmasked ones' undefined
// pass-through operand.
inline Vec MulHigh(Vec a, Vec b) {
    constexpr __mmask8 kAll = 0xFF;
    const auto x = reinterpret_cast<__m512i>(a);
    const auto y = reinterpret_cast<__m512i>(b);
    const __m512i even = _mm512_maskz_srli_epi64(kAll, _mm512_maskz_mul_epu32(kAll, x, y), 32);
    const __m512i odd = _mm512_maskz_mul_epu32(kAll, _mm512_maskz_srli_epi64(kAll, x, 32),
                                               _mm512_maskz_srli_epi64(kAll, y, 32));
    return reinterpret_cast<Vec>(_mm512_mask_blend_epi32(0xAAAA, even, odd));
}
inline Vec Min(Vec a, Vec b) {
    return reinterpret_cast<Vec>(
        _mm512_maskz_min_epu32(0xFFFF, reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(b)));
}
#elif QUORVAN_LANE_BITS == 256
inline Vec MulHigh(Vec a, Vec b) {
    const auto x = reinterpret_cast<__m256i>(a);
    const auto y = reinterpret_cast<__m256i>(b);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, y), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(y, 32));
    return reinterpret_cast<Vec>(_mm256_blend_epi32(even, odd, 0xAA));
}
inline Vec Min(Vec a, Vec b) {
    return reinterpret_cast<Vec>(
        _mm256_min_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}
#elif defined(__wasm_simd128__)
inline Vec MulHigh(Vec a, Vec b) {
    const auto x = reinterpret_cast<v128_t>(a);
    const auto y = reinterpret_cast<v128_t>(b);
    const v128_t low = wasm::ExtendedProductLow(x, y);
    const v128_t high = wasm::ExtendedProductHigh(x, y);
    return reinterpret_cast<Vec>(wasm_i32x4_shuffle(low, high, 1, 3, 5, 7));
}
inline Vec Min(Vec a, Vec b) {
    return reinterpret_cast<Vec>(
        wasm_u32x4_min(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
}
#else
inline Vec MulHigh(Vec a, Vec b) {
    const auto x = reinterpret_cast<__m128i>(a);
    const auto y = reinterpret_cast<__m128i>(b);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, y), 32);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(y, 32));
    return reinterpret_cast<Vec>(_mm_blend_epi16(even, odd, 0xCC));
}
inline Vec Min(Vec a, Vec b) {
    return reinterpret_cast<Vec>(
        _mm_min_epu32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}
#endif

inline Vec Load(const U32* p) {
    Vec v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(U32* p, Vec v) { __builtin_memcpy(p, &v, sizeof v); }
inline Vec Splat(U32 x) { return Vec{} + x; }

// A modulus with the constants its arithmetic needs, as vectors.
struct Modulus {
    explicit Modulus(U32 modulus) : p(Splat(modulus)), value(modulus) {}
    Vec p;
    U32 value;
};

// [0, 2p) to [0, p).
inline Vec Reduce(Vec x, Vec p) { return Min(x, x - p); }

// A factor with its Shoup quotient.
struct Factor {
    Vec w;
    Vec quotient;
};
inline Factor SplatFactor(U32 w, U32 quotient) { return Factor{Splat(w), Splat(quotient)}; }
inline Factor LoadFactor(const Twiddles& t, std::size_t i) {
    return Factor{Load(t.value + i), Load(t.quotient + i)};
}

// x w mod p in [0, 2p), for any 32-bit x.
inline Vec MulLazy(Vec x, const Factor& f, Vec p) { return x * f.w - MulHigh(x, f.quotient) * p; }
inline Vec Mul(Vec x, const Factor& f, Vec p) { return Reduce(MulLazy(x, f, p), p); }

// -1 / p mod 2^32 by Newton's iteration (each step doubles the correct low bits).
inline U32 NegativeInverse(U32 modulus) {
    U32 inverse = modulus;
    for (int i = 0; i < 4; ++i) inverse *= 2 - modulus * inverse;
    return 0u - inverse;
}

// x y / 2^32 mod p in [0, p) for x, y below p: (x y + m p) / 2^32 with m = x y (-1 / p) mod 2^32,
// whose low halves add up to 2^32 unless both are 0.
inline Vec MontMul(Vec x, Vec y, Vec p, Vec negInverse) {
    const Vec low = x * y;
    const Vec m = low * negInverse;
    return Reduce(MulHigh(x, y) + MulHigh(m, p) + 1 + reinterpret_cast<Vec>(low == Vec{}), p);
}

// Where a forward transform leaves its points: in place, or multiplied by a factor's points
// (Montgomery's product) into `out`, which may be the factor or the transformed array itself.
struct Destination {
    const U32* factor;  // null: in place
    U32* out;
    Vec negInverse;
    Destination At(std::size_t offset) const {
        return factor == nullptr ? *this : Destination{factor + offset, out + offset, negInverse};
    }
};

// Butterflies from natural order towards the spectrum, (x, y) -> (x + y, (x - y) w), and back,
// (x, y) -> (x + y w, x - y w); the ones without a product have the twiddle 1.
inline void Forward(Vec& x, Vec& y, const Factor& w, Vec p) {
    const Vec sum = Reduce(x + y, p);
    y = Mul(x - y + p, w, p);
    x = sum;
}
inline void ForwardOne(Vec& x, Vec& y, Vec p) {
    const Vec sum = Reduce(x + y, p);
    y = Reduce(x - y + p, p);
    x = sum;
}
inline void Inverse(Vec& x, Vec& y, const Factor& w, Vec p) {
    const Vec t = Mul(y, w, p);
    y = Reduce(x - t + p, p);
    x = Reduce(x + t, p);
}
inline void InverseOne(Vec& x, Vec& y, Vec p) {
    const Vec t = y;
    y = Reduce(x - t + p, p);
    x = Reduce(x + t, p);
}

// Transposes the kLanes x kLanes block held as rows r[0, kLanes): for each bit s of a lane index,
// rows i and i + s swap the s-blocks that lie off their diagonal.
template <std::size_t s, std::size_t... c>
inline void SwapBlocks(Vec& a, Vec& b, std::index_sequence<c...>) {
    const Vec low = __builtin_shufflevector(a, b, ((c & s) == 0 ? c : kLanes + c - s)...);
    const Vec high = __builtin_shufflevector(a, b, ((c & s) == 0 ? c + s : kLanes + c)...);
    a = low;
    b = high;
}

template <std::size_t s>
inline void TransposeRound(Vec* r) {
#pragma GCC unroll 16
    for (std::size_t i = 0; i < kLanes; ++i) {
        if ((i & s) == 0) SwapBlocks<s>(r[i], r[i + s], std::make_index_sequence<kLanes>{});
    }
    if constexpr (s > 1) TransposeRound<s / 2>(r);
}

inline void Transpose(Vec* r) { TransposeRound<kLanes / 2>(r); }

// A register block of kSquare points, from natural order: the stages of half-lengths kSquare / 2
// down to kLanes pair whole rows, with a twiddle for each lane; after the transposition the
// stages of half-lengths kLanes / 2 down to 1 pair whole rows too, with one twiddle a row. The
// block stays transposed: the inverse undoes it. Each stage is a template of its own, so that
// every row index is a constant and the rows stay in registers.
// Butterfly of the direction kForward: from natural order towards the spectrum, or back.
template <bool kForward>
inline void Butterfly(Vec& x, Vec& y, const Factor& w, Vec p) {
    if (kForward) {
        Forward(x, y, w, p);
    } else {
        Inverse(x, y, w, p);
    }
}

template <bool kForward>
inline const Twiddles& TableOf(const Plan& plan) {
    return kForward ? plan.forward : plan.inverse;
}

// The stage of half-length rows * kLanes over the rows: a twiddle for each lane.
template <bool kForward, std::size_t rows>
inline void RowStage(const Plan& plan, Vec* r, Vec p) {
    constexpr std::size_t h = rows * kLanes;
#pragma GCC unroll 16
    for (std::size_t v = 0; v < kLanes; ++v) {
        if ((v & rows) != 0) continue;
        const Factor w = LoadFactor(TableOf<kForward>(plan), h + (v & (rows - 1)) * kLanes);
        Butterfly<kForward>(r[v], r[v + rows], w, p);
    }
}

// The stage of half-length h < kLanes over the transposed rows: one twiddle a row.
template <bool kForward, std::size_t h>
inline void ColumnStage(const Plan& plan, Vec* r, Vec p) {
    const Twiddles& table = TableOf<kForward>(plan);
#pragma GCC unroll 16
    for (std::size_t c = 0; c < kLanes; ++c) {
        if ((c & h) != 0) continue;
        const std::size_t j = c & (h - 1);
        if (j != 0) {
            Butterfly<kForward>(r[c], r[c + h],
                                SplatFactor(table.value[h + j], table.quotient[h + j]), p);
        } else if (kForward) {
            ForwardOne(r[c], r[c + h], p);
        } else {
            InverseOne(r[c], r[c + h], p);
        }
    }
}

// The stages of half-lengths `first` and below, longest first (forward), or `first` and above
// up to kLanes / 2, shortest first (inverse).
template <std::size_t first>
inline void ForwardRows(const Plan& plan, Vec* r, Vec p) {
    RowStage<true, first>(plan, r, p);
    if constexpr (first > 1) ForwardRows<first / 2>(plan, r, p);
}
template <std::size_t first>
inline void ForwardColumns(const Plan& plan, Vec* r, Vec p) {
    ColumnStage<true, first>(plan, r, p);
    if constexpr (first > 1) ForwardColumns<first / 2>(plan, r, p);
}
template <std::size_t first>
inline void InverseColumns(const Plan& plan, Vec* r, Vec p) {
    ColumnStage<false, first>(plan, r, p);
    if constexpr (2 * first < kLanes) InverseColumns<2 * first>(plan, r, p);
}
template <std::size_t first>
inline void InverseRows(const Plan& plan, Vec* r, Vec p) {
    RowStage<false, first>(plan, r, p);
    if constexpr (2 * first < kLanes) InverseRows<2 * first>(plan, r, p);
}

inline void ForwardSquare(const Plan& plan, U32* a, Vec p, const Destination& to) {
    Vec r[kLanes];
#pragma GCC unroll 16
    for (std::size_t v = 0; v < kLanes; ++v) r[v] = Load(a + v * kLanes);
    ForwardRows<kLanes / 2>(plan, r, p);
    Transpose(r);
    ForwardColumns<kLanes / 2>(plan, r, p);
    if (to.factor == nullptr) {
#pragma GCC unroll 16
        for (std::size_t c = 0; c < kLanes; ++c) Store(a + c * kLanes, r[c]);
        return;
    }
#pragma GCC unroll 16
    for (std::size_t c = 0; c < kLanes; ++c) {
        const std::size_t at = c * kLanes;
        Store(to.out + at, MontMul(r[c], Load(to.factor + at), p, to.negInverse));
    }
}

inline void InverseSquare(const Plan& plan, U32* a, Vec p) {
    Vec r[kLanes];
#pragma GCC unroll 16
    for (std::size_t c = 0; c < kLanes; ++c) r[c] = Load(a + c * kLanes);
    InverseColumns<1>(plan, r, p);
    Transpose(r);
    InverseRows<1>(plan, r, p);
#pragma GCC unroll 16
    for (std::size_t v = 0; v < kLanes; ++v) Store(a + v * kLanes, r[v]);
}

// The stages of half-lengths 2q and q over a[0, 4q) in one pass (q a multiple of kLanes and at
// most kTableHalf / 2), twiddles from the tables: the longer one first forward, last back.
template <bool kForward>
inline void TwoStages(const Plan& plan, U32* a, std::size_t q, Vec p) {
    const Twiddles& table = TableOf<kForward>(plan);
    U32* a1 = a + q;
    U32* a2 = a1 + q;
    U32* a3 = a2 + q;
    for (std::size_t j = 0; j < q; j += kLanes) {
        Vec x0 = Load(a + j);
        Vec x1 = Load(a1 + j);
        Vec x2 = Load(a2 + j);
        Vec x3 = Load(a3 + j);
        const Factor outer0 = LoadFactor(table, 2 * q + j);
        const Factor outer1 = LoadFactor(table, 3 * q + j);
        const Factor inner = LoadFactor(table, q + j);
        if (kForward) {
            Forward(x0, x2, outer0, p);
            Forward(x1, x3, outer1, p);
        }
        Butterfly<kForward>(x0, x1, inner, p);
        Butterfly<kForward>(x2, x3, inner, p);
        if (!kForward) {
            Inverse(x0, x2, outer0, p);
            Inverse(x1, x3, outer1, p);
        }
        Store(a + j, x0);
        Store(a1 + j, x1);
        Store(a2 + j, x2);
        Store(a3 + j, x3);
    }
}

// One stage of half-length h (a multiple of kLanes, at most kTableHalf) over a[0, 2h).
template <bool kForward>
inline void Stage(const Plan& plan, U32* a, std::size_t h, Vec p) {
    for (std::size_t j = 0; j < h; j += kLanes) {
        Vec x = Load(a + j);
        Vec y = Load(a + h + j);
        Butterfly<kForward>(x, y, LoadFactor(TableOf<kForward>(plan), h + j), p);
        Store(a + j, x);
        Store(a + h + j, y);
    }
}

// A block of n points (a power of two from kSquare to kBlockPoints): the stages down to
// half-length kSquare two at a time, then the register blocks.
void ForwardBlock(const Plan& plan, U32* a, std::size_t n, Vec p, const Destination& to) {
    std::size_t h = n / 2;
    for (; h >= 2 * kSquare; h /= 4) {
        for (std::size_t start = 0; start < n; start += 2 * h) {
            TwoStages<true>(plan, a + start, h / 2, p);
        }
    }
    if (h == kSquare) {
        for (std::size_t start = 0; start < n; start += 2 * h) Stage<true>(plan, a + start, h, p);
    }
    for (std::size_t start = 0; start < n; start += kSquare) {
        ForwardSquare(plan, a + start, p, to.At(start));
    }
}

void InverseBlock(const Plan& plan, U32* a, std::size_t n, Vec p) {
    for (std::size_t start = 0; start < n; start += kSquare) InverseSquare(plan, a + start, p);
    std::size_t h = kSquare;
    // Single stage first when the count of stages above the register blocks is odd, so that
    // the pairs end at half-length n / 2 (the mirror of ForwardBlock).
    std::size_t stages = 0;
    for (std::size_t m = kSquare; m < n; m *= 2) ++stages;
    if (stages % 2 == 1) {
        for (std::size_t start = 0; start < n; start += 2 * h) Stage<false>(plan, a + start, h, p);
        h *= 2;
    }
    for (; h < n; h *= 4) {
        for (std::size_t start = 0; start < n; start += 4 * h) {
            TwoStages<false>(plan, a + start, h, p);
        }
    }
}

// A stage of half-length h above kTableHalf over a[0, 2h): twiddle j = q F + r is
// w_(2h / F)^q, from the table, times w_(2h)^r, from the stage's own twiddles (F = stage.fine).
const LongStage& LongStageOf(const Plan& plan, std::size_t h) {
    std::size_t k = 0;
    while ((kTableHalf << (k + 1)) < h) ++k;
    return plan.longStages[k];
}

inline Factor TableFactor(const Twiddles& table, std::size_t i) {
    return SplatFactor(table.value[i], table.quotient[i]);
}

// Butterflies whose twiddle is the product of a fine and a coarse factor.
inline void Forward(Vec& x, Vec& y, const Factor& fine, const Factor& coarse, Vec p) {
    const Vec sum = Reduce(x + y, p);
    y = Mul(MulLazy(x - y + p, fine, p), coarse, p);
    x = sum;
}
inline void Inverse(Vec& x, Vec& y, const Factor& fine, const Factor& coarse, Vec p) {
    const Vec t = Mul(MulLazy(y, fine, p), coarse, p);
    y = Reduce(x - t + p, p);
    x = Reduce(x + t, p);
}

// kForward: the forward transform's stage, else the inverse's.
// Over the coarse twiddles [begin, end) of h / F.
template <bool kForward>
void LongStagePass(const Plan& plan, U32* a, std::size_t h, Vec p, std::size_t begin,
                   std::size_t end) {
    const LongStage& stage = LongStageOf(plan, h);
    const Twiddles& table = kForward ? plan.forward : plan.inverse;
    const Twiddles& fine = kForward ? stage.forward : stage.inverse;
    const std::size_t coarse = h / stage.fine;
    for (std::size_t q = begin; q < end; ++q) {
        const Factor c = TableFactor(table, coarse + q);
        U32* x = a + q * stage.fine;
        U32* y = x + h;
        for (std::size_t r = 0; r < stage.fine; r += kLanes) {
            Vec u = Load(x + r);
            Vec v = Load(y + r);
            if (kForward) {
                Forward(u, v, LoadFactor(fine, r), c, p);
            } else {
                Inverse(u, v, LoadFactor(fine, r), c, p);
            }
            Store(x + r, u);
            Store(y + r, v);
        }
    }
}

// The stages of half-lengths 2q and q above kTableHalf over a[0, 4q) in one pass, j = c F + r
// with F the inner stage's fine count (the outer stage has at least as many fine twiddles): the
// outer stage's twiddles of j and j + q are w_(4q / F)^c and w_(4q / F)^(c + q / F) times
// w_(4q)^r, the inner one's w_(2q / F)^c times w_(2q)^r. Over c in [begin, end) of q / F.
template <bool kForward>
void TwoLongStagesPass(const Plan& plan, U32* a, std::size_t q, Vec p, std::size_t begin,
                       std::size_t end) {
    const LongStage& outer = LongStageOf(plan, 2 * q);
    const LongStage& inner = LongStageOf(plan, q);
    const Twiddles& table = kForward ? plan.forward : plan.inverse;
    const Twiddles& outerFine = kForward ? outer.forward : outer.inverse;
    const Twiddles& innerFine = kForward ? inner.forward : inner.inverse;
    const std::size_t fine = inner.fine;
    const std::size_t coarseInner = q / fine;
    const std::size_t coarseOuter = 2 * coarseInner;
    for (std::size_t c = begin; c < end; ++c) {
        const Factor outer0 = TableFactor(table, coarseOuter + c);
        const Factor outer1 = TableFactor(table, coarseOuter + coarseInner + c);
        const Factor inner0 = TableFactor(table, coarseInner + c);
        U32* a0 = a + c * fine;
        U32* a1 = a0 + q;
        U32* a2 = a1 + q;
        U32* a3 = a2 + q;
        for (std::size_t r = 0; r < fine; r += kLanes) {
            const Factor fo = LoadFactor(outerFine, r);
            const Factor fi = LoadFactor(innerFine, r);
            Vec x0 = Load(a0 + r);
            Vec x1 = Load(a1 + r);
            Vec x2 = Load(a2 + r);
            Vec x3 = Load(a3 + r);
            if (kForward) {
                Forward(x0, x2, fo, outer0, p);
                Forward(x1, x3, fo, outer1, p);
                Forward(x0, x1, fi, inner0, p);
                Forward(x2, x3, fi, inner0, p);
            } else {
                Inverse(x0, x1, fi, inner0, p);
                Inverse(x2, x3, fi, inner0, p);
                Inverse(x0, x2, fo, outer0, p);
                Inverse(x1, x3, fo, outer1, p);
            }
            Store(a0 + r, x0);
            Store(a1 + r, x1);
            Store(a2 + r, x2);
            Store(a3 + r, x3);
        }
    }
}

// How a transform of n points goes (ntt_lanes.h, PassShape): a radix-3 stage into thirds; above
// the cache block two long stages over the whole array into quarters, or one into halves where
// a quarter would be shorter than a block; a block at once.
PassShape Shape(const Plan& plan, std::size_t n) {
    if (n % 3 == 0) return PassShape{n / 3 / plan.radix3->fine, 3, n / 3};
    if (n <= kBlockPoints) return PassShape{0, 0, n};
    const std::size_t q = n / 4;
    if (q >= kBlockPoints) return PassShape{q / LongStageOf(plan, q).fine, 4, q};
    return PassShape{n / 2 / LongStageOf(plan, n / 2).fine, 2, n / 2};
}

void ForwardRadix3(const Plan& plan, U32* a, std::size_t m, Vec p, std::size_t begin,
                   std::size_t end);
void InverseRadix3(const Plan& plan, U32* a, std::size_t m, Vec p, std::size_t begin,
                   std::size_t end);

// The pass of Shape(n) over a[0, n), its groups [begin, end) only.
template <bool kForward>
void Pass(const Plan& plan, U32* a, std::size_t n, Vec p, std::size_t begin, std::size_t end) {
    const PassShape shape = Shape(plan, n);
    if (shape.pieces == 3) {
        return kForward ? ForwardRadix3(plan, a, shape.pieceLength, p, begin, end)
                        : InverseRadix3(plan, a, shape.pieceLength, p, begin, end);
    }
    if (shape.pieces == 4) {
        return TwoLongStagesPass<kForward>(plan, a, shape.pieceLength, p, begin, end);
    }
    LongStagePass<kForward>(plan, a, shape.pieceLength, p, begin, end);
}

// A power-of-two transform: its pass, then its pieces; the blocks in the cache.
void ForwardPowerOfTwo(const Plan& plan, U32* a, std::size_t n, Vec p, const Destination& to) {
    if (n <= kBlockPoints) return ForwardBlock(plan, a, n, p, to);
    const PassShape shape = Shape(plan, n);
    Pass<true>(plan, a, n, p, 0, shape.groups);
    for (std::size_t i = 0; i < shape.pieces; ++i) {
        const std::size_t at = i * shape.pieceLength;
        ForwardPowerOfTwo(plan, a + at, shape.pieceLength, p, to.At(at));
    }
}

void InversePowerOfTwo(const Plan& plan, U32* a, std::size_t n, Vec p) {
    if (n <= kBlockPoints) return InverseBlock(plan, a, n, p);
    const PassShape shape = Shape(plan, n);
    for (std::size_t i = 0; i < shape.pieces; ++i) {
        InversePowerOfTwo(plan, a + i * shape.pieceLength, shape.pieceLength, p);
    }
    Pass<false>(plan, a, n, p, 0, shape.groups);
}

// The radix-3 stage of n = 3m points: block t of the three becomes
// (a_j + c^t b_j + c^2t d_j) w^(tj) for j < m, with a, b, d the thirds and c = w^m a cube root of
// unity. With c^2 = -1 - c: block 1 is a - d + c (b - d), block 2 is a - b - c (b - d).
void ForwardRadix3(const Plan& plan, U32* a, std::size_t m, Vec p, std::size_t begin,
                   std::size_t end) {
    const Radix3Stage& stage = *plan.radix3;
    const Factor cube = SplatFactor(stage.cube, stage.cubeQuotient);
    U32* b = a + m;
    U32* d = b + m;
    for (std::size_t q = begin; q < end; ++q) {
        const Factor coarse1 = SplatFactor(stage.coarse1.value[q], stage.coarse1.quotient[q]);
        const Factor coarse2 = SplatFactor(stage.coarse2.value[q], stage.coarse2.quotient[q]);
        const std::size_t base = q * stage.fine;
        for (std::size_t r = 0; r < stage.fine; r += kLanes) {
            const std::size_t j = base + r;
            const Vec x = Load(a + j);
            const Vec y = Load(b + j);
            const Vec z = Load(d + j);
            const Vec t = Mul(y - z + p, cube, p);
            Store(a + j, Reduce(Reduce(x + y, p) + z, p));
            const Vec first = Reduce(x - z + p, p) + t;       // below 2p
            const Vec second = Reduce(x - y + p, p) + p - t;  // below 2p
            Store(b + j, Mul(MulLazy(first, LoadFactor(stage.fine1, r), p), coarse1, p));
            Store(d + j, Mul(MulLazy(second, LoadFactor(stage.fine2, r), p), coarse2, p));
        }
    }
}

// Its inverse on the inverse transforms of the three blocks: with u = y w^-j and v = z w^-2j,
// the thirds are x + u + v, x - v + c^-1 (u - v) and x - u - c^-1 (u - v).
void InverseRadix3(const Plan& plan, U32* a, std::size_t m, Vec p, std::size_t begin,
                   std::size_t end) {
    const Radix3Stage& stage = *plan.radix3;
    const Factor cube = SplatFactor(stage.inverseCube, stage.inverseCubeQuotient);
    U32* b = a + m;
    U32* d = b + m;
    for (std::size_t q = begin; q < end; ++q) {
        const Factor coarse1 =
            SplatFactor(stage.inverseCoarse1.value[q], stage.inverseCoarse1.quotient[q]);
        const Factor coarse2 =
            SplatFactor(stage.inverseCoarse2.value[q], stage.inverseCoarse2.quotient[q]);
        const std::size_t base = q * stage.fine;
        for (std::size_t r = 0; r < stage.fine; r += kLanes) {
            const std::size_t j = base + r;
            const Vec x = Load(a + j);
            const Vec u =
                Mul(MulLazy(Load(b + j), LoadFactor(stage.inverseFine1, r), p), coarse1, p);
            const Vec v =
                Mul(MulLazy(Load(d + j), LoadFactor(stage.inverseFine2, r), p), coarse2, p);
            const Vec t = Mul(u - v + p, cube, p);
            Store(a + j, Reduce(Reduce(x + u, p) + v, p));
            Store(b + j, Reduce(Reduce(x - v + p, p) + t, p));
            Store(d + j, Reduce(Reduce(x - u + p, p) + p - t, p));
        }
    }
}

void TransformForward(const Plan& plan, U32* a, std::size_t n, const U32* factor, U32* out) {
    const Vec p = Splat(plan.modulus);
    const Destination to{factor, out, Splat(NegativeInverse(plan.modulus))};
    if (n % 3 != 0) return ForwardPowerOfTwo(plan, a, n, p, to);
    const std::size_t m = n / 3;
    ForwardRadix3(plan, a, m, p, 0, m / plan.radix3->fine);
    for (std::size_t t = 0; t < 3; ++t) ForwardPowerOfTwo(plan, a + t * m, m, p, to.At(t * m));
}

void TransformInverse(const Plan& plan, U32* a, std::size_t n) {
    const Vec p = Splat(plan.modulus);
    if (n % 3 != 0) return InversePowerOfTwo(plan, a, n, p);
    const std::size_t m = n / 3;
    for (std::size_t t = 0; t < 3; ++t) InversePowerOfTwo(plan, a + t * m, m, p);
    InverseRadix3(plan, a, m, p, 0, m / plan.radix3->fine);
}

void ForwardPass(const Plan& plan, U32* a, std::size_t n, std::size_t begin, std::size_t end) {
    Pass<true>(plan, a, n, Splat(plan.modulus), begin, end);
}

void InversePass(const Plan& plan, U32* a, std::size_t n, std::size_t begin, std::size_t end) {
    Pass<false>(plan, a, n, Splat(plan.modulus), begin, end);
}

// The even and the odd lanes of the 2 kLanes values at `pairs`.
template <std::size_t... c>
inline void Deinterleave(const U32* pairs, Vec& even, Vec& odd, std::index_sequence<c...>) {
    const Vec first = Load(pairs);
    const Vec second = Load(pairs + kLanes);
    even = __builtin_shufflevector(first, second, (2 * c)...);
    odd = __builtin_shufflevector(first, second, (2 * c + 1)...);
}

// The digits are read once for all the primes asked for: the low digit plus the high one times
// the radix, modulo each.
void Residues(const U32* digits, std::size_t count, U32 radix, int first, int primes, U32* out,
              std::size_t stride, std::size_t begin, std::size_t end) {
    Vec p[kPrimes];
    Factor factor[kPrimes];
    U32* area[kPrimes];
    for (int t = 0; t < primes; ++t) {
        const U32 modulus = kModuli[first + t];
        const U32 r = radix % modulus;
        p[t] = Splat(modulus);
        factor[t] = SplatFactor(r, static_cast<U32>((U64{r} << 32) / modulus));
        area[t] = out + static_cast<std::size_t>(t) * stride;
    }
    const std::size_t whole = count / 2;  // points with both digits
    std::size_t i = begin;
    for (; i + kLanes <= end && i + kLanes <= whole; i += kLanes) {
        Vec low;
        Vec high;
        Deinterleave(digits + 2 * i, low, high, std::make_index_sequence<kLanes>{});
        for (int t = 0; t < primes; ++t) {
            Store(area[t] + i, Reduce(Mul(high, factor[t], p[t]) + low, p[t]));
        }
    }
    for (; i < end && 2 * i < count; ++i) {
        const U64 high = 2 * i + 1 < count ? digits[2 * i + 1] : 0;
        for (int t = 0; t < primes; ++t) {
            area[t][i] = static_cast<U32>((digits[2 * i] + U64{radix} * high) % kModuli[first + t]);
        }
    }
    for (; i < end && i % kLanes != 0; ++i) {
        for (int t = 0; t < primes; ++t) area[t][i] = 0;
    }
    for (; i < end; i += kLanes) {
        for (int t = 0; t < primes; ++t) Store(area[t] + i, Vec{});
    }
}

void Multiply(U32 modulus, U32* out, const U32* a, const U32* b, std::size_t count) {
    const Vec p = Splat(modulus);
    const Vec negInverse = Splat(NegativeInverse(modulus));
    for (std::size_t i = 0; i < count; i += kLanes) {
        Store(out + i, MontMul(Load(a + i), Load(b + i), p, negInverse));
    }
}

void Scale(U32 modulus, U32 factor, U32 quotient, U32* a, std::size_t count) {
    const Vec p = Splat(modulus);
    const Factor f = SplatFactor(factor, quotient);
    for (std::size_t i = 0; i < count; i += kLanes) Store(a + i, Mul(Load(a + i), f, p));
}

// a + b p (a < 2^32, b p below 2^64 - 2^32) as 32-bit halves.
inline void MulAdd(Vec a, Vec b, Vec p, Vec& low, Vec& high) {
    low = a + b * p;
    high = MulHigh(b, p) - reinterpret_cast<Vec>(low < a);  // plus the carry of the low half
}

// Garner's mixed radix: c = y0 + p0 (y1 + p1 (y2 + p2 y3)) with y_k < p_k, each digit from the
// residue under p_k less what the digits before give modulo p_k. Then c = low + p0 p1 high with
// low = y0 + p0 y1 < p0 p1 and high = y2 + p2 y3 < p2 p3 (ntt_lanes.cpp).
void Combine(const CombineConstants& k, U32* const areas[kPrimes], std::size_t begin,
             std::size_t end) {
    Vec p[kPrimes];
    Factor scale[kPrimes];
    for (int t = 0; t < kPrimes; ++t) {
        p[t] = Splat(kModuli[t]);
        scale[t] = SplatFactor(k.scale[t], k.scaleQuotient[t]);
    }
    const Factor inverse0 = SplatFactor(k.inverse0, k.inverse0Quotient);
    const Factor p0Mod2 = SplatFactor(k.p0Mod2, k.p0Mod2Quotient);
    const Factor inverse01 = SplatFactor(k.inverse01, k.inverse01Quotient);
    const Factor p0Mod3 = SplatFactor(k.p0Mod3, k.p0Mod3Quotient);
    const Factor p01Mod3 = SplatFactor(k.p01Mod3, k.p01Mod3Quotient);
    const Factor inverse012 = SplatFactor(k.inverse012, k.inverse012Quotient);
    for (std::size_t i = begin; i < end; i += kLanes) {
        Vec x[kPrimes];
        for (int t = 0; t < kPrimes; ++t) {
            x[t] = Load(areas[t] + i);
            if (k.scaled) x[t] = Mul(x[t], scale[t], p[t]);
        }
        // p0 is the smallest prime: y0 lies below every other one.
        const Vec y0 = x[0];
        const Vec y1 = Mul(Reduce(x[1] - y0 + p[1], p[1]), inverse0, p[1]);
        const Vec s2 = Reduce(Mul(y1, p0Mod2, p[2]) + y0, p[2]);
        const Vec y2 = Mul(Reduce(x[2] - s2 + p[2], p[2]), inverse01, p[2]);
        const Vec s3 =
            Reduce(Reduce(Mul(y1, p0Mod3, p[3]) + y0, p[3]) + Mul(y2, p01Mod3, p[3]), p[3]);
        const Vec y3 = Mul(Reduce(x[3] - s3 + p[3], p[3]), inverse012, p[3]);
        Vec low;
        Vec high;
        MulAdd(y0, y1, p[0], low, high);
        Store(areas[0] + i, low);
        Store(areas[1] + i, high);
        MulAdd(y2, y3, p[2], low, high);
        Store(areas[2] + i, low);
        Store(areas[3] + i, high);
    }
}

}  // namespace
}  // namespace quorvan::ntt::lanes
