// Big naturals in radix base^k
// ============================
//
// The fast conversions hold a number in the radix of the base it is written in (or is to be
// written in): limbs are base^k, so reading and writing digit text is linear and the low half of
// a split is zero-padded by construction. k is the largest with base^k <= 2^21 (10^6 for
// decimal, 2^21 for binary, 62^3 for base 62), so that two limbs make one transform input below
// 2^42 (ntt.h): a transform point carries two limbs, which halves the transform length.
//
// Products:
// - Karatsuba below TransformMinLimbs() limbs in the shorter operand, where the transform in use
//   overtakes it (wider lanes overtake it sooner), on the product's columns summed in 64 bits and
//   carried once at the end, down to schoolbook pieces of kKaratsubaBaseLimbs that take four rows
//   at a time (vector instructions);
// - number-theoretic transform (ntt.h) above, of the shortest length that holds the whole
//   product in points of two limbs, so the cyclic convolution is the plain one: a power of two,
//   or with the lanes three times one, so that a product pays for at most 4/3 of its points;
// - when one factor is far longer than the other, the longer one in pieces, each making a
//   transform of a shorter length with the other (whose transform is made once), where that
//   costs less than one product of the full length: a number's top part times a power is
//   often such a product; a square takes one transform and its own pointwise square;
// - when the shorter operand has more limbs than MaxShorterLimbs (the lanes' longest transform,
//   3 * 2^25, where they are in use; some 2^40 for the widest radix else, beyond which a
//   coefficient could pass the transform's bound), it is cut into pieces of that size: no
//   product takes a longer transform than the lanes have, which would take gigabytes of the
//   scalar transform's memory.
//
// Carries: a coefficient comes from the transform as low + high * w (all below 2^62). It is
// split on its own into pair0 + pair1 r^2 + top r^4 (by a two-word division by r^2, on a 32-bit
// target by quotients estimated in doubles, or by shifts when r is a power of two), so the chain
// from one limb pair to the next is an addition and two compares; the divisions all lie off it.
// A long product's coefficients are carried in runs on the pool's threads, each from a zero
// state, and each run's state then added where the next one starts.
//
// A FixedFactor keeps the transform of a power that multiplies many numbers (every full split at
// one level of a radix conversion multiplies by the same power), prepared so that its products
// skip the inverse's scaling; that saves one transform of three per product and lets the power
// square itself from the same transform. Its caller says which products are worth keeping a
// transform for: a one-off product (the split of a number's top part, the last product with a
// power) would otherwise keep a spectrum for a single use.
//
// A product whose second factor has no kept transform takes that transform a few primes at a
// time (ntt::Spectrum::MultiplyByTransformOf): a quarter to a half of a spectrum more, not a
// second one.
//
// Memory: a fresh page costs more than the arithmetic done on it, so transform buffers are reused:
// the product's spectrum, the half spectrum of a second factor and the buffers of the fixed
// factors, kept between conversions up to kKeptScratchBytes. Nothing else is kept: a conversion's
// peak is about one and a quarter to one and a half spectra of its largest product, the fixed
// factors' transforms of the levels below, and the numbers.
//
// Divisions by the radix use a precomputed reciprocal shifted to the divisor's size: the
// estimate is at most one too small, and that only when the remainder is within 4 of the
// divisor, so the compare that fixes it is almost always predicted.

#include "bignum/big_natural.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "bignum/parallel.h"
#include "bignum/processor.h"
#include "bignum/sizes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVAN_AVX2_LEAF 1
#else
#define QUORVAN_AVX2_LEAF 0
#endif
// The inner loops of the schoolbook products, of Karatsuba and of the radix change's basecase,
// on x86-64 Linux compiled twice (ForThisProcessor); in WebAssembly written with its SIMD.
#if QUORVAN_AVX2_LEAF && defined(__linux__)
#define QUORVAN_AVX2_COPIES 1
#else
#define QUORVAN_AVX2_COPIES 0
#endif
#if defined(__wasm_simd128__)
#include "bignum/wasm_extended_product.h"
#define QUORVAN_WASM_COLUMNS 1
#else
#define QUORVAN_WASM_COLUMNS 0
#endif

namespace quorvan::big {
namespace {

using U64 = std::uint64_t;
using U128 = unsigned __int128;

// Products by the shorter operand's length: Karatsuba down to schoolbook pieces of at most
// kKaratsubaBaseLimbs up to TransformMinLimbs(), transforms above.
constexpr std::size_t kKaratsubaBaseLimbs = 64;

// The longest shorter operand of a transform product: within the coefficients' bound, and short
// enough for pieces of the longest transform (two limbs a point, twice its points a piece).
std::size_t MaxShorterLimbs(const Radix& radix) {
    return std::min(radix.MaxTransformTerms(), ntt::LongestTransform());
}

// Where the transform in use overtakes Karatsuba (the shorter operand's limbs).
std::size_t TransformMinLimbs() {
    switch (ntt::LaneBits()) {
        case 512:
            return 384;
        case 256:
            return 1024;
#if defined(__EMSCRIPTEN__)
        case 128:  // WebAssembly's Karatsuba leaves sum two columns a vector, not four
            return 512;
#endif
        default:
            return 1536;
    }
}
// A product of a long factor by a short one goes in pieces when that takes less than this share
// of the transform work of one product of the full length.
constexpr double kPiecesGain = 0.85;

const Limbs& Shorter(const Limbs& a, const Limbs& b) { return a.size() <= b.size() ? a : b; }
const Limbs& Longer(const Limbs& a, const Limbs& b) { return a.size() <= b.size() ? b : a; }

// Transform buffers, reused by every product and every fixed factor so that long products do
// not fault in fresh pages each time.
struct Scratch {
    int scopes = 0;
    ntt::Spectrum product;
    std::vector<std::uint64_t> secondOperand;  // one prime's transform of a product's other factor
    std::vector<ntt::Spectrum> spare;          // handed back by fixed factors
};
thread_local Scratch g_scratch;

// Scratch kept between conversions: enough for numbers of a few million digits.
constexpr std::size_t kKeptScratchBytes = std::size_t{48} << 20;
std::atomic<std::size_t> g_keptScratchBytes{kKeptScratchBytes};
// The longest transform of a power that is kept for reuse once the power is done with.
constexpr std::size_t kReleasedKeptBytes = std::size_t{8} << 20;

// A buffer from the spares for a spectrum of `length` points (the smallest that holds it), or a
// new one.
ntt::Spectrum TakeSpare(std::size_t length) {
    std::vector<ntt::Spectrum>& spare = g_scratch.spare;
    std::size_t best = spare.size();
    for (std::size_t i = 0; i < spare.size(); ++i) {
        if (spare[i].capacity() >= length &&
            (best == spare.size() || spare[i].capacity() < spare[best].capacity())) {
            best = i;
        }
    }
    if (best == spare.size()) return ntt::Spectrum();
    ntt::Spectrum taken = std::move(spare[best]);
    spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(best));
    return taken;
}

// Keeps the largest buffers up to g_keptScratchBytes, frees the rest. Allocates nothing: it runs
// in destructors, also while a failed allocation unwinds.
void TrimScratch() noexcept {
    const std::size_t limit = g_keptScratchBytes.load(std::memory_order_relaxed);
    std::size_t kept = g_scratch.secondOperand.capacity() * sizeof(U64);
    if (kept > limit / 2) {
        std::vector<U64>().swap(g_scratch.secondOperand);
        kept = 0;
    }
    const auto keep = [&kept, limit](ntt::Spectrum& buffer) {
        const std::size_t bytes = buffer.capacity() * 2 * sizeof(U64);
        if (kept + bytes > limit) {
            buffer = ntt::Spectrum();
        } else {
            kept += bytes;
        }
    };
    keep(g_scratch.product);
    std::vector<ntt::Spectrum>& spare = g_scratch.spare;
    std::sort(spare.begin(), spare.end(), [](const ntt::Spectrum& a, const ntt::Spectrum& b) {
        return a.capacity() > b.capacity();
    });
    for (ntt::Spectrum& buffer : spare) keep(buffer);
    spare.erase(std::remove_if(spare.begin(), spare.end(),
                               [](const ntt::Spectrum& s) { return s.capacity() == 0; }),
                spare.end());
}

// Hands a buffer to the spares; when even the list cannot grow, the buffer is freed.
void KeepSpare(ntt::Spectrum&& buffer) noexcept {
    try {
        g_scratch.spare.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
        buffer = ntt::Spectrum();
    }
}

// How many products of two limbs a 64-bit column of the schoolbook product may sum (for a short
// radix more than a 32-bit size_t counts: then as many as it does).
std::size_t MaxColumnTerms(const Radix& radix) {
    const U64 top = static_cast<U64>(radix.value() - 1);
    return static_cast<std::size_t>(std::min<U64>(((U64{1} << 63) - 1) / (top * top), SIZE_MAX));
}

// Transform points taken by `limbs` limbs, two to a point.
std::size_t Points(std::size_t limbs) { return (limbs + 1) / 2; }

// The spectrum of a's limbs, two to a point, padded with zeros to `length` points.
void Transform(const Limbs& a, const Radix& radix, std::size_t length, ntt::Spectrum& spectrum) {
    spectrum.Resize(length);
    spectrum.SetDigits(a.data(), a.size(), radix.value());
    spectrum.Forward();
}

// Division of a two-word number u1 * 2^64 + u0 with u1 < d by d, through a reciprocal of the
// divisor shifted to its top bit (after Moller and Granlund, "Improved division by invariant
// integers"): one 128-bit product, in 64-bit words (a 32-bit target has no 128-bit type of its
// own), and two corrections, the second one rare.
class TwoWordDivisor {
  public:
    explicit TwoWordDivisor(U64 d) : shift_(0) {
        while (((d << shift_) >> 63) == 0) ++shift_;
        normalized_ = d << shift_;
        reciprocal_ = static_cast<U64>(~static_cast<U128>(0) / normalized_);  // minus 2^64
    }

    // (u1 * 2^64 + u0) / d into `quotient` (below 2^64 as u1 < d), returns the remainder.
    U64 DivMod(U64 u1, U64 u0, U64& quotient) const {
        const U64 n1 = shift_ == 0 ? u1 : (u1 << shift_) | (u0 >> (64 - shift_));
        const U64 n0 = u0 << shift_;
        // The estimate reciprocal n1 + (n1 + 1) 2^64 + n0, as two words.
        const U64 low = reciprocal_ * n1 + n0;
        U64 q = MulHigh(reciprocal_, n1) + n1 + 1 + static_cast<U64>(low < n0);
        U64 r = n0 - q * normalized_;
        // One too large about half the time: a branch would mispredict.
        const U64 over = U64{0} - static_cast<U64>(r > low);
        q += over;
        r += normalized_ & over;
        if (r >= normalized_) {
            ++q;
            r -= normalized_;
        }
        quotient = q;
        return r >> shift_;
    }

  private:
    int shift_;
    U64 normalized_;
    U64 reciprocal_;
};

// c = lowPart + highPart * weight (parts below 2^62) as two words, c = low + high 2^64.
void TwoWords(U64 lowPart, U64 highPart, U64 weight, U64& low, U64& high) {
    low = highPart * weight + lowPart;
    high = MulHigh(highPart, weight) + static_cast<U64>(low < lowPart);
}

#if !QUORVAN_WIDE_MULTIPLY
// A 32-bit target's split of c = lowPart + highPart * weight into pair0 + pair1 * square +
// top * square^2 (square = r^2 below 2^43), where a 64-bit high product would take four
// products: each quotient is estimated in doubles and made exact from the remainder, which the
// 64-bit words hold exactly as it lies near zero. False where c / square reaches 2^61 (only
// the longest products), which the caller then splits in words.
class DoublesSplit {
  public:
    DoublesSplit(U64 square, U64 weight)
        : square_(square),
          inverse_(1.0 / static_cast<double>(square)),
          weight_(weight),
          weightDouble_(static_cast<double>(weight)),
          bound_(0x1p60 * static_cast<double>(square)) {}

    bool Split(U64 lowPart, U64 highPart, U64& pair0, U64& pair1, U64& top) const {
        const double product =
            static_cast<double>(static_cast<std::int64_t>(highPart)) * weightDouble_;
        if (!(product < bound_)) return false;
        const double c = product + static_cast<double>(static_cast<std::int64_t>(lowPart));
        // Within 2^-49 of c / square (below 2^61): the remainder within 2^13 squares of zero.
        U64 quotient = static_cast<U64>(static_cast<std::int64_t>(c * inverse_));
        auto rest = static_cast<std::int64_t>(highPart * weight_ + lowPart - quotient * square_);
        const auto step =
            static_cast<std::int64_t>(std::floor(static_cast<double>(rest) * inverse_));
        quotient += static_cast<U64>(step);
        rest -= step * static_cast<std::int64_t>(square_);
        pair0 = Corrected(rest, quotient);
        top = static_cast<U64>(static_cast<std::int64_t>(
            static_cast<double>(static_cast<std::int64_t>(quotient)) * inverse_));
        pair1 = Corrected(static_cast<std::int64_t>(quotient - top * square_), top);
        return true;
    }

  private:
    // rest + quotient * square with rest within a square of [0, square), to [0, square).
    U64 Corrected(std::int64_t rest, U64& quotient) const {
        const auto square = static_cast<std::int64_t>(square_);
        if (rest < 0) {
            rest += square;
            --quotient;
        } else if (rest >= square) {
            rest -= square;
            ++quotient;
        }
        return static_cast<U64>(rest);
    }

    U64 square_;
    double inverse_;
    U64 weight_;
    double weightDouble_;
    double bound_;
};
#endif

// Splits of a coefficient c (below points * r^4, see MaxTransformTerms) into
// pair0 + pair1 * r^2 + top * r^4, pairs below r^2: by a two-word and a one-word division in
// general (one more of each for c of 2^64 r^2 and more, only in the longest products), by
// shifts and masks when r is a power of two.
class DividingSplit {
  public:
    DividingSplit(const Radix& radix, U64 weight)
        : radix_(radix),
          weight_(weight),
          square_(U64{radix.value()} * radix.value()),
          twoWords_(U64{radix.value()} * radix.value())
#if !QUORVAN_WIDE_MULTIPLY
          ,
          doubles_(U64{radix.value()} * radix.value(), weight)
#endif
    {
    }

    // pair = low + high * r.
    std::uint32_t SplitPair(U64 pair, U64& high) const { return radix_.DivMod(pair, high); }

    // c = lowPart + highPart * weight.
    void Split(U64 lowPart, U64 highPart, U64& pair0, U64& pair1, U64& top) const {
#if !QUORVAN_WIDE_MULTIPLY
        if (doubles_.Split(lowPart, highPart, pair0, pair1, top)) return;
#endif
        U64 low;
        U64 high;
        TwoWords(lowPart, highPart, weight_, low, high);
        U64 lower;
        if (high < square_.value()) {
            pair0 = twoWords_.DivMod(high, low, lower);
            pair1 = square_.DivMod(lower, top);
            return;
        }
        // c / r^2 = over 2^64 + lower, over below r^2 as c is below 2^64 r^4.
        U64 over;
        high = square_.DivMod(high, over);
        pair0 = twoWords_.DivMod(high, low, lower);
        pair1 = twoWords_.DivMod(over, lower, top);
    }

  private:
    const Radix& radix_;
    U64 weight_;
    Divisor square_;
    TwoWordDivisor twoWords_;
#if !QUORVAN_WIDE_MULTIPLY
    DoublesSplit doubles_;
#endif
};

// A power-of-two radix: r^2 = 2^bits with bits from 40 to 42, so each piece is made of shifts of
// the coefficient's two 64-bit words.
class ShiftingSplit {
  public:
    ShiftingSplit(const Radix& radix, U64 weight) : weight_(weight), bits_(0) {
        while ((U64{1} << bits_) < U64{radix.value()} * radix.value()) ++bits_;
        if (bits_ <= 32) throw std::invalid_argument("radix");
    }

    std::uint32_t SplitPair(U64 pair, U64& high) const {
        high = pair >> (bits_ / 2);
        return static_cast<std::uint32_t>(pair & ((U64{1} << (bits_ / 2)) - 1));
    }

    void Split(U64 lowPart, U64 highPart, U64& pair0, U64& pair1, U64& top) const {
        U64 low;
        U64 high;
        TwoWords(lowPart, highPart, weight_, low, high);
        const U64 mask = (U64{1} << bits_) - 1;
        pair0 = low & mask;
        pair1 = ((low >> bits_) | (high << (64 - bits_))) & mask;
        top = high >> (2 * bits_ - 64);
    }

  private:
    U64 weight_;
    int bits_;
};

// What the points before pair i leave for it: the carry, pair1 of point i - 1 and the tops of
// points i - 1 and i - 2 (the latter due at pair i, the former at pair i + 1).
struct CarryState {
    U64 carry = 0;
    U64 pendingPair = 0;
    U64 pendingTops[2] = {0, 0};
};

// Limb pairs [begin, end) of the carried product from `state` (which they update) into
// out[2 begin, 2 end); pairs from `points` on have no coefficient of their own. Each coefficient
// c = low + high * weight (below points * r^4, r the radix) is split on its own into
// pair0 + pair1 * r^2 + top * r^4 (top below points); limb pair i then sums pair0 of point i,
// pair1 of point i - 1, top of point i - 2 and a carry of at most 2, so the chain from point to
// point is two compares.
template <class Splitter>
void CarryPairs(const ntt::Spectrum::Coefficients& coefficients, std::size_t points,
                std::size_t begin, std::size_t end, const Splitter& splitter, U64 square,
                CarryState& state, std::uint32_t* out) {
    U64 carry = state.carry;
    U64 pendingPair = state.pendingPair;
    U64 pendingTops[2] = {state.pendingTops[0], state.pendingTops[1]};
    for (std::size_t i = begin; i < end; ++i) {
        U64 pair0 = 0;
        U64 pair1 = 0;
        U64 top = 0;
        if (i < points) {
            splitter.Split(coefficients.Low(i), coefficients.High(i), pair0, pair1, top);
        }
        const U64 v = pair0 + pendingPair + pendingTops[1] + carry;  // below 3 r^2
        carry = static_cast<U64>(v >= square) + static_cast<U64>(v >= 2 * square);
        U64 high;
        out[2 * (i - begin)] = splitter.SplitPair(v - carry * square, high);
        out[2 * (i - begin) + 1] = static_cast<std::uint32_t>(high);
        pendingPair = pair1;
        pendingTops[1] = pendingTops[0];
        pendingTops[0] = top;
    }
    state.carry = carry;
    state.pendingPair = pendingPair;
    state.pendingTops[0] = pendingTops[0];
    state.pendingTops[1] = pendingTops[1];
}

// limbs += value * r^(2 pair) (an even count of limbs). What the runs add is part of the
// product, which their pairs hold with two to spare: nothing passes the end.
void AddAtPair(Limbs& limbs, std::size_t pair, U64 value, const Radix& radix) {
    const U64 r = radix.value();
    for (std::size_t i = 2 * pair; value != 0 && i < limbs.size(); i += 2) {
        U64 sum = limbs[i] + r * limbs[i + 1] + value;
        U64 high;
        value = 0;
        if (sum >= r * r) {
            value = sum / (r * r);
            sum %= r * r;
        }
        limbs[i] = radix.DivMod(sum, high);
        limbs[i + 1] = static_cast<std::uint32_t>(high);
    }
}

// Products at least this long carry their coefficients on the pool's threads: each run of points
// from a zero state, then each run's state added where the next one starts.
constexpr std::size_t kSharedCarryPoints = std::size_t{1} << 16;

// The first `points` coefficients of a product's spectrum after ToCoefficients, carried into
// normalised limbs.
template <class Splitter>
Limbs CarryCoefficientsWith(const ntt::Spectrum& spectrum, std::size_t points, const Radix& radix,
                            std::size_t headroom) {
    const U64 r = radix.value();
    const U64 square = r * r;
    const ntt::Spectrum::Coefficients coefficients = spectrum.coefficients();
    const Splitter splitter(radix, coefficients.weight);
    constexpr std::size_t kFlushPoints = 2;  // zero points that push pair1 and top out
    const std::size_t pairs = points + kFlushPoints;
    Limbs out;
    // Room for the last carry and the caller's headroom: no reallocation.
    out.reserve(2 * pairs + 2 + headroom);
    CarryState state;
    const std::size_t threads = parallel::Threads();
    if (points >= kSharedCarryPoints && threads > 1) {
        out.resize(2 * pairs);
        const std::size_t runs = 2 * threads;
        const std::size_t run = (pairs + runs - 1) / runs;
        std::vector<CarryState> states(runs);
        parallel::ForEach(runs, [&](std::size_t k) {
            const std::size_t begin = std::min(pairs, k * run);
            const std::size_t end = std::min(pairs, begin + run);
            CarryPairs(coefficients, points, begin, end, splitter, square, states[k],
                       out.data() + 2 * begin);
        });
        for (std::size_t k = 1; k < runs && k * run < pairs; ++k) {
            const CarryState& before = states[k - 1];
            AddAtPair(out, k * run, before.carry + before.pendingPair + before.pendingTops[1],
                      radix);
            AddAtPair(out, k * run + 1, before.pendingTops[0], radix);
        }
        state = states[runs - 1];
        for (std::size_t k = runs - 1; k > 0 && k * run >= pairs; --k) state = states[k - 1];
    } else {
        // Made in a buffer and appended from there, not written over zeros: a fresh block is
        // filled once.
        constexpr std::size_t kBufferPairs = 128;
        std::uint32_t buffer[2 * kBufferPairs];
        for (std::size_t begin = 0; begin < pairs; begin += kBufferPairs) {
            const std::size_t end = std::min(pairs, begin + kBufferPairs);
            CarryPairs(coefficients, points, begin, end, splitter, square, state, buffer);
            out.insert(out.end(), buffer, buffer + 2 * (end - begin));
        }
    }
    U64 carry = state.carry;
    while (carry > 0) out.push_back(radix.DivMod(carry, carry));
    Normalise(out);
    return out;
}

Limbs CarryCoefficients(const ntt::Spectrum& spectrum, std::size_t points, const Radix& radix,
                        std::size_t headroom = 0) {
    const U64 r = radix.value();
    if ((r & (r - 1)) == 0) {
        return CarryCoefficientsWith<ShiftingSplit>(spectrum, points, radix, headroom);
    }
    return CarryCoefficientsWith<DividingSplit>(spectrum, points, radix, headroom);
}

}  // namespace

ScratchScope::ScratchScope() { ++g_scratch.scopes; }

void SetKeptScratchBytes(std::size_t bytes) {
    g_keptScratchBytes.store(bytes, std::memory_order_relaxed);
}

void ReleaseScratch() {
    if (g_scratch.scopes > 0) return;  // a conversion on this thread still uses them
    g_scratch.product = ntt::Spectrum();
    std::vector<U64>().swap(g_scratch.secondOperand);
    std::vector<ntt::Spectrum>().swap(g_scratch.spare);
}

ScratchScope::~ScratchScope() {
    if (--g_scratch.scopes == 0) TrimScratch();
}

Divisor::Divisor(std::uint64_t value) : value_(value), reciprocal_(0), shift_(0) {
    if (value < 2) throw std::invalid_argument("divisor");
    while ((value >> (shift_ + 1)) != 0) ++shift_;  // 2^shift <= value
    reciprocal_ = static_cast<U64>(((static_cast<U128>(1) << (64 + shift_)) - 1) / value);
}

namespace {

U64 CheckedRadix(int base, int digits) {
    if (base < 2 || digits < 1) throw std::invalid_argument("radix");
    U64 value = 1;
    for (int i = 0; i < digits; ++i) {
        value *= static_cast<U64>(base);
        if (value > kMaxLimbRadix) throw std::invalid_argument("radix");
    }
    return value;
}

}  // namespace

Radix::Radix(int base, int digits)
    : base_(base),
      digits_(digits),
      value_(static_cast<std::uint32_t>(CheckedRadix(base, digits))),
      divisor_(value_) {}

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
    // A coefficient sums at most `points` products of two inputs below r^2: it must stay below
    // the transform's 2^kCoefficientBits, and the carries want the part above r^4 (below
    // `points`) below r^2 and c below 2^64 r^4. For the widest radix some 2^39 points; where
    // that is more than a size_t counts, as many as it does.
    const double square = static_cast<double>(value_) * value_;
    const double points = std::min({std::ldexp(1.0, ntt::kCoefficientBits) / (square * square),
                                    square / 2, std::ldexp(1.0, 64)});
    return static_cast<std::size_t>(std::min(2 * points, static_cast<double>(SIZE_MAX)));
}

void Normalise(Limbs& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

namespace {

#if QUORVAN_AVX2_LEAF
bool HasAvx2() {
    static const bool has = ProcessorRuns(VectorSet::kAvx2);
    return has;
}
#endif

#if QUORVAN_AVX2_COPIES
// AVX-512 for the leaves where the transforms run on 512-bit lanes: a lane width chosen below the
// processor's (QUORVAN_LANES) holds the leaves to AVX2 too.
bool UsesAvx512() {
    static const bool has = ProcessorRuns(VectorSet::kAvx512f);
    return has && ntt::LaneBits() >= 512;
}

template <auto Loop, typename... Args>
__attribute__((target("avx2"))) void OnAvx2(Args... args) {
    Loop(args...);
}
#endif

// Runs `Loop`, which is inlined into two copies: one compiled for AVX2 (four products an
// instruction instead of two) and one for any x86-64; the processor says which one runs.
template <auto Loop, typename... Args>
void ForThisProcessor(Args... args) {
#if QUORVAN_AVX2_COPIES
    if (HasAvx2()) return OnAvx2<Loop>(args...);
#endif
    Loop(args...);
}

#if QUORVAN_WASM_COLUMNS
// columns[j] += the sum of factors[r] * rows[r][j] over kRows rows, for j in [begin, end).
// WebAssembly's SIMD multiplies two 32-bit lanes into two 64-bit ones: four limbs of a row make
// the products of four columns, which two vectors of 64-bit columns sum.
template <std::size_t kRows>
[[gnu::always_inline]] inline void AddRows(std::uint64_t* columns,
                                           const std::uint32_t* const rows[kRows],
                                           const std::uint32_t factors[kRows], std::size_t begin,
                                           std::size_t end) {
    v128_t splats[kRows];
    for (std::size_t r = 0; r < kRows; ++r) splats[r] = wasm_i32x4_splat(factors[r]);
    std::size_t j = begin;
    for (; j + 4 <= end; j += 4) {
        v128_t low = wasm_v128_load(columns + j);
        v128_t high = wasm_v128_load(columns + j + 2);
        for (std::size_t r = 0; r < kRows; ++r) {
            const v128_t limbs = wasm_v128_load(rows[r] + j);
            low = wasm_i64x2_add(low, wasm::ExtendedProductLow(limbs, splats[r]));
            high = wasm_i64x2_add(high, wasm::ExtendedProductHigh(limbs, splats[r]));
        }
        wasm_v128_store(columns + j, low);
        wasm_v128_store(columns + j + 2, high);
    }
    // At most three columns: not worth the compiler's vectors, which would be 64-bit products.
#pragma clang loop vectorize(disable)
    for (; j < end; ++j) {
        U64 sum = 0;
        for (std::size_t r = 0; r < kRows; ++r) sum += U64{factors[r]} * rows[r][j];
        columns[j] += sum;
    }
}

[[gnu::always_inline]] inline void AddProductColumnsLoop(std::uint64_t* columns,
                                                         const std::uint32_t* a, std::size_t n,
                                                         std::uint32_t factor) {
    const std::uint32_t* const rows[1] = {a};
    AddRows<1>(columns, rows, &factor, 0, n);
}

[[gnu::always_inline]] inline void AddProductColumns4Loop(std::uint64_t* columns,
                                                          const std::uint32_t* const rows[4],
                                                          const std::size_t lengths[4],
                                                          const std::uint32_t factors[4]) {
    AddRows<4>(columns, rows, factors, 0, lengths[0]);
    AddRows<3>(columns, rows + 1, factors + 1, lengths[0], lengths[1]);
    AddRows<2>(columns, rows + 2, factors + 2, lengths[1], lengths[2]);
    AddRows<1>(columns, rows + 3, factors + 3, lengths[2], lengths[3]);
}
#else
[[gnu::always_inline]] inline void AddProductColumnsLoop(std::uint64_t* columns,
                                                         const std::uint32_t* a, std::size_t n,
                                                         std::uint32_t factor) {
    for (std::size_t j = 0; j < n; ++j) columns[j] += U64{factor} * a[j];
}

[[gnu::always_inline]] inline void AddProductColumns4Loop(std::uint64_t* columns,
                                                          const std::uint32_t* const rows[4],
                                                          const std::size_t lengths[4],
                                                          const std::uint32_t factors[4]) {
    const std::uint32_t* r0 = rows[0];
    const std::uint32_t* r1 = rows[1];
    const std::uint32_t* r2 = rows[2];
    const std::uint32_t* r3 = rows[3];
    const U64 f0 = factors[0];
    const U64 f1 = factors[1];
    const U64 f2 = factors[2];
    const U64 f3 = factors[3];
    // The lengths are read once: read in the loop, a store to a column could change them (both
    // are 64-bit), and the loop would not be vectorised.
    const std::size_t n0 = lengths[0];
    const std::size_t n1 = lengths[1];
    const std::size_t n2 = lengths[2];
    const std::size_t n3 = lengths[3];
    for (std::size_t j = 0; j < n0; ++j) {
        columns[j] += f0 * r0[j] + f1 * r1[j] + f2 * r2[j] + f3 * r3[j];
    }
    for (std::size_t j = n0; j < n1; ++j) columns[j] += f1 * r1[j] + f2 * r2[j] + f3 * r3[j];
    for (std::size_t j = n1; j < n2; ++j) columns[j] += f2 * r2[j] + f3 * r3[j];
    for (std::size_t j = n2; j < n3; ++j) columns[j] += f3 * r3[j];
}
#endif

}  // namespace

void AddProductColumns(std::uint64_t* columns, const std::uint32_t* a, std::size_t n,
                       std::uint32_t factor) {
    ForThisProcessor<AddProductColumnsLoop>(columns, a, n, factor);
}

void AddProductColumns4(std::uint64_t* columns, const std::uint32_t* const rows[4],
                        const std::size_t lengths[4], const std::uint32_t factors[4]) {
    ForThisProcessor<AddProductColumns4Loop>(columns, rows, lengths, factors);
}

namespace {

// The limb and the carry of v in a power-of-two radix of 2^bits.
struct ShiftingCarry {
    int bits;
    std::uint32_t operator()(U64 v, U64& carry) const {
        carry = v >> bits;
        return static_cast<std::uint32_t>(v & ((U64{1} << bits) - 1));
    }
};

// The same in any radix, by its division.
struct DividingCarry {
    const Radix& radix;
    std::uint32_t operator()(U64 v, U64& carry) const { return radix.DivMod(v, carry); }
};

// out[0, count) = columns[0, count) carried by `split`; returns the carry out of the top.
// Four chains at once, one a quarter of the columns, so that their steps overlap; each
// quarter's last carry then runs into the next quarter's limbs, where it dies out within a few
// limbs.
template <class Split>
U64 CarryInQuarters(const U64* columns, std::size_t count, const Split& split, std::uint32_t* out) {
    const std::size_t quarter = count / 4;
    U64 carries[4] = {0, 0, 0, 0};
    for (std::size_t j = 0; j < quarter; ++j) {
        for (std::size_t q = 0; q < 4; ++q) {
            const std::size_t at = q * quarter + j;
            out[at] = split(columns[at] + carries[q], carries[q]);
        }
    }
    U64 carry = carries[3];
    for (std::size_t i = 4 * quarter; i < count; ++i) out[i] = split(columns[i] + carry, carry);
    for (std::size_t q = 0; q < 3; ++q) {
        U64 spill = carries[q];
        for (std::size_t at = (q + 1) * quarter; spill > 0 && at < count; ++at) {
            out[at] = split(out[at] + spill, spill);
        }
        carry += spill;  // past every later limb: only when they all carried on
    }
    return carry;
}

}  // namespace

// The carry from column to column is a chain: each limb waits for the one before, some dozen
// cycles with a division by the radix on it, two with the shifts of a power-of-two radix. Four
// chains run at once. (Splitting every column off the chain, as the transforms' carries do,
// takes three divisions a column, more than the chain's wait.)
Limbs CarryColumns(const std::vector<U64>& columns, std::size_t count, const Radix& radix) {
    const U64 r = radix.value();
    Limbs out(count + 2);
    // Columns below 2^63 and carries below 2^43: no sum passes 2^64.
    U64 carry =
        (r & (r - 1)) == 0
            ? CarryInQuarters(columns.data(), count, ShiftingCarry{__builtin_ctzll(r)}, out.data())
            : CarryInQuarters(columns.data(), count, DividingCarry{radix}, out.data());
    std::size_t i = count;
    for (; carry > 0; ++i) {
        if (i == out.size()) out.push_back(0);
        out[i] = radix.DivMod(carry, carry);
    }
    out.resize(i);
    Normalise(out);
    return out;
}

Limbs MultiplySchoolbook(const Limbs& a, const Limbs& b, const Radix& radix) {
    const Limbs& small = Shorter(a, b);
    const Limbs& large = Longer(a, b);
    Limbs result;
    if (small.empty()) return result;
    const std::size_t piece = MaxColumnTerms(radix);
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

namespace {

// Karatsuba on the limbs as polynomials: the product's columns, not yet carried, as 64-bit
// sums. Each level adds the halves of its operands, one bit more a limb (below 2^32 for
// operands up to 2^11 times kKaratsubaBaseLimbs), and its middle product less the outer ones may
// wrap around below zero on the way; all of it is exact modulo 2^64, and the columns it ends
// with, below n * r^2, are exact.
using Column = std::uint64_t;

// out[0, na + nb - 1) = columns of a[0, na) * b[0, nb).
// Four rows of the product at a time: each column is loaded and stored once for four products,
// in vector instructions.
#if QUORVAN_WASM_COLUMNS
// In WebAssembly `a` is copied in pieces of kPaddedLimbs between three zeros before and three
// after, so that the four rows of a pass, `a` shifted by 0 to 3 limbs, are read over all their
// columns by plain loads.
constexpr std::size_t kPaddedLimbs = 256;

void SchoolbookColumnsWasm(const std::uint32_t* a, std::size_t na, const std::uint32_t* b,
                           std::size_t nb, Column* out) {
    std::fill(out, out + na + nb - 1, 0);
    std::uint32_t padded[3 + kPaddedLimbs + 3] = {};
    std::uint32_t* w = padded + 3;
    for (std::size_t start = 0; start < na; start += kPaddedLimbs) {
        const std::size_t count = std::min(kPaddedLimbs, na - start);
        std::copy(a + start, a + start + count, w);
        std::fill(w + count, w + count + 3, 0);
        const std::uint32_t* const rows[4] = {w, w - 1, w - 2, w - 3};
        Column* piece = out + start;
        std::size_t i = 0;
        for (; i + 4 <= nb; i += 4) AddRows<4>(piece + i, rows, b + i, 0, count + 3);
        for (; i < nb; ++i) AddProductColumns(piece + i, w, count, b[i]);
    }
}
#else
[[gnu::always_inline]] inline void SchoolbookColumnsLoop(const std::uint32_t* a, std::size_t na,
                                                         const std::uint32_t* b, std::size_t nb,
                                                         Column* out) {
    std::fill(out, out + na + nb - 1, 0);
    std::size_t i = 0;
    if (na >= 4) {
        for (; i + 4 <= nb; i += 4) {
            const U64 f0 = b[i];
            const U64 f1 = b[i + 1];
            const U64 f2 = b[i + 2];
            const U64 f3 = b[i + 3];
            Column* c = out + i;  // c[j] gains f0 a[j] + f1 a[j - 1] + f2 a[j - 2] + f3 a[j - 3]
            c[0] += f0 * a[0];
            c[1] += f0 * a[1] + f1 * a[0];
            c[2] += f0 * a[2] + f1 * a[1] + f2 * a[0];
            for (std::size_t j = 3; j < na; ++j) {
                c[j] += f0 * a[j] + f1 * a[j - 1] + f2 * a[j - 2] + f3 * a[j - 3];
            }
            c[na] += f1 * a[na - 1] + f2 * a[na - 2] + f3 * a[na - 3];
            c[na + 1] += f2 * a[na - 1] + f3 * a[na - 2];
            c[na + 2] += f3 * a[na - 1];
        }
    }
    for (; i < nb; ++i) AddProductColumns(out + i, a, na, b[i]);
}
#endif

#if QUORVAN_AVX2_LEAF
// The same with AVX2 written out. The compiler's loop loads `a` at four offsets a column block,
// most of them across a cache line and each widened by shuffles; here `a` is widened once into
// an aligned array (one limb a 64-bit lane, which the multiply reads as it is) and each block
// loaded once, the three shifted copies made from it and the block before in registers
// (docs/benchmarks.md has the gain). Pieces of kWidenedLimbs for a longer `a`.
constexpr std::size_t kWidenedLimbs = 256;

__attribute__((target("avx2"))) void SchoolbookColumnsAvx2(const std::uint32_t* a, std::size_t na,
                                                           const std::uint32_t* b, std::size_t nb,
                                                           Column* out) {
    std::fill(out, out + na + nb - 1, 0);
    alignas(32) U64 widened[4 + kWidenedLimbs + 8];  // four zeros before, eight after
    U64* w = widened + 4;
    std::fill(widened, w, 0);
    for (std::size_t start = 0; start < na; start += kWidenedLimbs) {
        const std::size_t count = std::min(kWidenedLimbs, na - start);
        std::copy(a + start, a + start + count, w);
        std::fill(w + count, w + count + 8, 0);
        Column* piece = out + start;
        const std::size_t columns = count + 3;  // of a four-row pass
        std::size_t i = 0;
        for (; i + 4 <= nb; i += 4) {
            const __m256i f0 = _mm256_set1_epi64x(b[i]);
            const __m256i f1 = _mm256_set1_epi64x(b[i + 1]);
            const __m256i f2 = _mm256_set1_epi64x(b[i + 2]);
            const __m256i f3 = _mm256_set1_epi64x(b[i + 3]);
            Column* c = piece + i;  // c[j] gains f0 w[j] + f1 w[j - 1] + f2 w[j - 2] + f3 w[j - 3]
            __m256i before = _mm256_setzero_si256();  // w[j - 4, j)
            std::size_t j = 0;
            for (; j + 4 <= columns; j += 4) {
                const __m256i now = _mm256_load_si256(reinterpret_cast<const __m256i*>(w + j));
                const __m256i back2 = _mm256_permute2x128_si256(before, now, 0x21);
                const __m256i back1 = _mm256_alignr_epi8(now, back2, 8);
                const __m256i back3 = _mm256_alignr_epi8(back2, before, 8);
                auto* at = reinterpret_cast<__m256i*>(c + j);
                __m256i sum = _mm256_loadu_si256(at);
                sum = _mm256_add_epi64(sum, _mm256_mul_epu32(f0, now));
                sum = _mm256_add_epi64(sum, _mm256_mul_epu32(f1, back1));
                sum = _mm256_add_epi64(sum, _mm256_mul_epu32(f2, back2));
                sum = _mm256_add_epi64(sum, _mm256_mul_epu32(f3, back3));
                _mm256_storeu_si256(at, sum);
                before = now;
            }
            for (; j < columns; ++j) {
                c[j] += U64{b[i]} * w[j] + U64{b[i + 1]} * w[j - 1] + U64{b[i + 2]} * w[j - 2] +
                        U64{b[i + 3]} * w[j - 3];
            }
        }
        for (; i < nb; ++i) AddProductColumns(piece + i, a + start, count, b[i]);
    }
}

#endif

#if QUORVAN_AVX2_COPIES
// GCC 12's AVX-512 intrinsics pass an undefined vector where a mask would merge, and warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// sum + f0 w[j] + f1 w[j - 1] + f2 w[j - 2] + f3 w[j - 3] for the eight columns at `block`,
// `before` the eight limbs before them (then the block itself).
[[gnu::always_inline]] __attribute__((target("avx512f"))) inline __m512i AddFourRows(
    __m512i sum, const U64* block, __m512i& before, __m512i f0, __m512i f1, __m512i f2,
    __m512i f3) {
    const __m512i now = _mm512_load_si512(block);
    sum = _mm512_add_epi64(sum, _mm512_mul_epu32(f0, now));
    sum = _mm512_add_epi64(sum, _mm512_mul_epu32(f1, _mm512_alignr_epi64(now, before, 7)));
    sum = _mm512_add_epi64(sum, _mm512_mul_epu32(f2, _mm512_alignr_epi64(now, before, 6)));
    sum = _mm512_add_epi64(sum, _mm512_mul_epu32(f3, _mm512_alignr_epi64(now, before, 5)));
    before = now;
    return sum;
}

// The same in AVX-512: blocks of eight columns, the shifted copies of `a` each one lane-crossing
// shift of the block and the one before; the last block's columns under a mask.
__attribute__((target("avx512f"))) void SchoolbookColumnsAvx512(const std::uint32_t* a,
                                                                std::size_t na,
                                                                const std::uint32_t* b,
                                                                std::size_t nb, Column* out) {
    std::fill(out, out + na + nb - 1, 0);
    alignas(64) U64 widened[8 + kWidenedLimbs + 16];  // eight zeros before, sixteen after
    U64* w = widened + 8;
    std::fill(widened, w, 0);
    for (std::size_t start = 0; start < na; start += kWidenedLimbs) {
        const std::size_t count = std::min(kWidenedLimbs, na - start);
        std::copy(a + start, a + start + count, w);
        std::fill(w + count, w + count + 16, 0);
        Column* piece = out + start;
        const std::size_t columns = count + 3;  // of a four-row pass
        const std::size_t whole = columns & ~std::size_t{7};
        const auto lastMask = static_cast<__mmask8>((1u << (columns - whole)) - 1);
        std::size_t i = 0;
        for (; i + 4 <= nb; i += 4) {
            const __m512i f0 = _mm512_set1_epi64(b[i]);
            const __m512i f1 = _mm512_set1_epi64(b[i + 1]);
            const __m512i f2 = _mm512_set1_epi64(b[i + 2]);
            const __m512i f3 = _mm512_set1_epi64(b[i + 3]);
            Column* c = piece + i;  // c[j] gains f0 w[j] + f1 w[j - 1] + f2 w[j - 2] + f3 w[j - 3]
            __m512i before = _mm512_setzero_si512();  // w[j - 8, j)
            std::size_t j = 0;
            for (; j < whole; j += 8) {
                _mm512_storeu_si512(
                    c + j, AddFourRows(_mm512_loadu_si512(c + j), w + j, before, f0, f1, f2, f3));
            }
            if (lastMask != 0) {
                const __m512i sum = _mm512_maskz_loadu_epi64(lastMask, c + j);
                _mm512_mask_storeu_epi64(c + j, lastMask,
                                         AddFourRows(sum, w + j, before, f0, f1, f2, f3));
            }
        }
        for (; i < nb; ++i) AddProductColumns(piece + i, a + start, count, b[i]);
    }
}
#pragma GCC diagnostic pop
#endif

void SchoolbookColumns(const std::uint32_t* a, std::size_t na, const std::uint32_t* b,
                       std::size_t nb, Column* out) {
#if QUORVAN_AVX2_COPIES
    if (nb >= 4 && UsesAvx512()) return SchoolbookColumnsAvx512(a, na, b, nb, out);
#endif
#if QUORVAN_AVX2_LEAF
    if (nb >= 4 && HasAvx2()) return SchoolbookColumnsAvx2(a, na, b, nb, out);
#endif
#if QUORVAN_WASM_COLUMNS
    SchoolbookColumnsWasm(a, na, b, nb, out);
#else
    ForThisProcessor<SchoolbookColumnsLoop>(a, na, b, nb, out);
#endif
}

void KaratsubaColumns(const std::uint32_t* a, std::size_t na, const std::uint32_t* b,
                      std::size_t nb, Column* out, Column* scratch);

// One level of KaratsubaColumns.
[[gnu::always_inline]] inline void KaratsubaLevel(const std::uint32_t* a, std::size_t na,
                                                  const std::uint32_t* b, std::size_t nb,
                                                  Column* out, Column* scratch) {
    if (nb <= kKaratsubaBaseLimbs) return SchoolbookColumns(a, na, b, nb, out);
    const std::size_t low = (na + 1) / 2;
    const std::size_t highA = na - low;  // low or low - 1
    if (nb <= low) {
        // b is short beside a: a0 b and a1 b, the second one beside and then added.
        KaratsubaColumns(a, low, b, nb, out, scratch);
        Column* upper = scratch;
        const std::size_t upperSize = highA + nb - 1;
        if (highA >= nb) {
            KaratsubaColumns(a + low, highA, b, nb, upper, scratch + upperSize);
        } else {
            KaratsubaColumns(b, nb, a + low, highA, upper, scratch + upperSize);
        }
        std::fill(out + low + nb - 1, out + na + nb - 1, 0);
        for (std::size_t i = 0; i < upperSize; ++i) out[low + i] += upper[i];
        return;
    }
    const std::size_t highB = nb - low;  // 1 .. low
    // z0 = a0 b0 at out[0, 2 low - 1), z2 = a1 b1 at out[2 low, na + nb - 1).
    KaratsubaColumns(a, low, b, low, out, scratch);
    out[2 * low - 1] = 0;
    if (highA >= highB) {
        KaratsubaColumns(a + low, highA, b + low, highB, out + 2 * low, scratch);
    } else {
        KaratsubaColumns(b + low, highB, a + low, highA, out + 2 * low, scratch);
    }
    // (a0 + a1)(b0 + b1) - z0 - z2, added at out[low, ...); the sums have low limbs each.
    auto* sumA = reinterpret_cast<std::uint32_t*>(scratch);
    std::uint32_t* sumB = sumA + low;
    Column* middle = scratch + low;  // the two sums take low values' room
    // Loops without a test inside, which the compiler vectorises.
    std::copy(a + highA, a + low, sumA + highA);
    for (std::size_t i = 0; i < highA; ++i) sumA[i] = a[i] + a[low + i];
    std::copy(b + highB, b + low, sumB + highB);
    for (std::size_t i = 0; i < highB; ++i) sumB[i] = b[i] + b[low + i];
    const std::size_t middleSize = 2 * low - 1;
    KaratsubaColumns(sumA, low, sumB, low, middle, middle + middleSize);
    const std::size_t topSize = highA + highB - 1;  // at most middleSize
    for (std::size_t i = 0; i < topSize; ++i) middle[i] -= out[i] + out[2 * low + i];
    for (std::size_t i = topSize; i < middleSize; ++i) middle[i] -= out[i];
    Column* target = out + low;
    for (std::size_t i = 0; i < middleSize; ++i) target[i] += middle[i];
}

// out[0, na + nb - 1) = columns of a[0, na) * b[0, nb), na >= nb >= 1; scratch holds 4 na + 64
// values.
void KaratsubaColumns(const std::uint32_t* a, std::size_t na, const std::uint32_t* b,
                      std::size_t nb, Column* out, Column* scratch) {
    ForThisProcessor<KaratsubaLevel>(a, na, b, nb, out, scratch);
}

}  // namespace

Limbs MultiplyKaratsuba(const Limbs& a, const Limbs& b, const Radix& radix) {
    const Limbs& small = Shorter(a, b);
    const Limbs& large = Longer(a, b);
    if (small.empty()) return {};
    const std::size_t count = large.size() + small.size() - 1;
    std::vector<Column> columns(count);
    const std::unique_ptr<Column[]> scratch(new Column[4 * large.size() + 64]);  // not zeroed
    KaratsubaColumns(large.data(), large.size(), small.data(), small.size(), columns.data(),
                     scratch.get());
    return CarryColumns(columns, count, radix);
}

namespace {

// Transform work of a product of `length` points, in butterflies.
double TransformCost(std::size_t length) {
    double stages = 0;
    while ((std::size_t{1} << static_cast<int>(stages)) < length) ++stages;
    return static_cast<double>(length) * stages;
}

// For a factor far longer than the other: the length of the shorter transforms that the longer
// factor's pieces make with it, or 0 when one product of the full length costs less. A piece
// takes two transforms (its own and the inverse), the shorter factor one for all; the full
// product three, of a length that may be nearly twice what its terms need. A full length past
// the longest transform (ntt::LongestTransform) is not an option.
std::size_t PieceLength(std::size_t longPoints, std::size_t shortPoints, std::size_t length) {
    std::size_t best = 0;
    const std::size_t longest = ntt::LongestTransform();
    double bestCost = length > longest ? 1e300 : 3 * TransformCost(length) * kPiecesGain;
    for (std::size_t piece = ntt::TransformLength(2 * shortPoints);
         piece < length && piece <= longest; piece = ntt::TransformLength(piece + 1)) {
        const std::size_t piecePoints = piece - shortPoints + 1;
        const std::size_t pieces = (longPoints + piecePoints - 1) / piecePoints;
        const double cost = static_cast<double>(2 * pieces + 1) * TransformCost(piece);
        if (cost < bestCost) {
            best = piece;
            bestCost = cost;
        }
    }
    return best;
}

// longer * shorter with the longer factor cut into pieces of transforms of `length` points each,
// the shorter factor's transform made once.
Limbs MultiplyInShortTransforms(const Limbs& longer, const Limbs& shorter, std::size_t length,
                                const Radix& radix, std::size_t headroom) {
    // Longer buffers kept from earlier products go first: beside the shorter factor's transform
    // they would raise the peak, while the pieces need only `length` points.
    if (g_scratch.product.capacity() > length) g_scratch.product = ntt::Spectrum();
    if (g_scratch.secondOperand.capacity() > length)
        std::vector<U64>().swap(g_scratch.secondOperand);
    ntt::Spectrum shortTransform = TakeSpare(length);
    Transform(shorter, radix, length, shortTransform);
    const std::size_t pieceLimbs = 2 * (length - Points(shorter.size()) + 1);
    Limbs result;
    result.reserve(longer.size() + shorter.size() + 2 + headroom);
    ntt::Spectrum& product = g_scratch.product;
    for (std::size_t start = 0; start < longer.size(); start += pieceLimbs) {
        const std::size_t count = std::min(pieceLimbs, longer.size() - start);
        product.Resize(length);
        product.SetDigits(longer.data() + start, count, radix.value());
        product.ForwardTimes(shortTransform);
        product.ToCoefficients();
        AddShifted(result,
                   CarryCoefficients(product, Points(count) + Points(shorter.size()) - 1, radix),
                   start, radix);
    }
    KeepSpare(std::move(shortTransform));
    Normalise(result);
    return result;
}

Limbs MultiplyByTransforms(const Limbs& a, const Limbs& b, const Radix& radix,
                           std::size_t headroom) {
    const std::size_t terms = Points(a.size()) + Points(b.size()) - 1;
    const std::size_t length = ntt::TransformLength(terms);
    if (&a != &b) {
        const Limbs& small = Shorter(a, b);
        const Limbs& large = Longer(a, b);
        const std::size_t piece = PieceLength(Points(large.size()), Points(small.size()), length);
        if (piece > 0) return MultiplyInShortTransforms(large, small, piece, radix, headroom);
    }
    ntt::Spectrum& product = g_scratch.product;
    Transform(a, radix, length, product);
    if (&a == &b) {
        product.MultiplyBy(product);
    } else {
        product.MultiplyByTransformOf(b.data(), b.size(), radix.value(), g_scratch.secondOperand);
    }
    product.ToCoefficients();
    return CarryCoefficients(product, terms, radix, headroom);
}

}  // namespace

Limbs MultiplyByTransform(const Limbs& a, const Limbs& b, const Radix& radix) {
    if (a.empty() || b.empty()) return {};
    return MultiplyByTransforms(a, b, radix, 0);
}

Limbs Multiply(const Limbs& a, const Limbs& b, const Radix& radix) {
    if (a.empty() || b.empty()) return {};
    const std::size_t shorter = std::min(a.size(), b.size());
    if (shorter < TransformMinLimbs()) return MultiplyKaratsuba(a, b, radix);
    if (shorter > MaxShorterLimbs(radix))
        return MultiplyInPieces(a, b, MaxShorterLimbs(radix), radix);
    return MultiplyByTransforms(a, b, radix, 0);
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

void ShiftLeftBits(Limbs& a, std::uint64_t bits, const Radix& radix) {
    if (a.empty()) return;
    int limbBits = 0;
    while ((std::uint32_t{1} << limbBits) < radix.value()) ++limbBits;
    if ((std::uint32_t{1} << limbBits) != radix.value()) throw std::invalid_argument("radix");
    const std::size_t count = a.size();
    const std::size_t whole = CheckedSize(bits / limbBits);
    const int part = static_cast<int>(bits % limbBits);
    const std::uint32_t mask = radix.value() - 1;
    a.resize(CheckedSize(whole, 1, count + std::uint64_t{1}), 0);
    // From the top down, so that every source limb is read before it is overwritten; the ends
    // apart, so that the loop has no test inside. With part 0 the lower bits shift out whole.
    std::uint32_t* limbs = a.data();
    const int down = limbBits - part;
    limbs[count + whole] = limbs[count - 1] >> down;
    for (std::size_t i = count - 1; i > 0; --i) {
        limbs[i + whole] = ((limbs[i] << part) & mask) | (limbs[i - 1] >> down);
    }
    limbs[whole] = (limbs[0] << part) & mask;
    std::fill(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(whole), 0);
    Normalise(a);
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

void FixedFactor::Release() {
    Limbs().swap(value_);
    DropTransform();
}

void FixedFactor::DropTransform() {
    // A short buffer serves the next conversion's factors; a long one is freed now, as the rest
    // of a conversion that long needs it no more and its pages cost little beside its products.
    if (transform_.capacity() * 2 * sizeof(U64) <= kReleasedKeptBytes) {
        KeepSpare(std::move(transform_));
    } else {
        transform_ = ntt::Spectrum();
    }
}

FixedFactor::~FixedFactor() {
    if (transform_.capacity() > 0) KeepSpare(std::move(transform_));
    if (g_scratch.scopes == 0) TrimScratch();
}

const ntt::Spectrum* FixedFactor::FindTransform(std::size_t length) const {
    return transform_.length() == length ? &transform_ : nullptr;
}

const ntt::Spectrum& FixedFactor::KeepTransform(std::size_t length) {
    if (const ntt::Spectrum* kept = FindTransform(length)) return *kept;
    // One length at a time: the square and the full products of a level share one, and a
    // transform of another length would not be used again.
    if (transform_.capacity() < length) transform_ = TakeSpare(length);
    Transform(value_, radix_, length, transform_);
    transform_.PrepareAsFactor();
    return transform_;
}

Limbs FixedFactor::MultiplyBy(const Limbs& other, std::size_t headroom, bool keep) {
    if (other.empty() || value_.empty()) return {};
    const std::size_t shorter = std::min(other.size(), value_.size());
    if (shorter < TransformMinLimbs() || shorter > MaxShorterLimbs(radix_)) {
        return Multiply(other, value_, radix_);
    }
    const std::size_t terms = Points(other.size()) + Points(value_.size()) - 1;
    const std::size_t length = ntt::TransformLength(terms);
    if (length > ntt::LongestTransform()) {
        return MultiplyByTransforms(other, value_, radix_, headroom);  // in pieces
    }
    const ntt::Spectrum* transform = keep ? &KeepTransform(length) : FindTransform(length);
    if (transform == nullptr) return MultiplyByTransforms(other, value_, radix_, headroom);
    ntt::Spectrum& product = g_scratch.product;
    product.Resize(length);
    product.SetDigits(other.data(), other.size(), radix_.value());
    product.ForwardTimes(*transform);
    product.ToCoefficients();
    return CarryCoefficients(product, terms, radix_, headroom);
}

Limbs FixedFactor::Square(bool keep) {
    const std::size_t n = value_.size();
    if (n < TransformMinLimbs() || n > MaxShorterLimbs(radix_)) {
        return Multiply(value_, value_, radix_);
    }
    const std::size_t terms = 2 * Points(n) - 1;  // the length of a full part's product, often
    const std::size_t length = ntt::TransformLength(terms);
    const ntt::Spectrum* transform = keep ? &KeepTransform(length) : FindTransform(length);
    if (transform == nullptr) return MultiplyByTransforms(value_, value_, radix_, 0);
    ntt::Spectrum& product = g_scratch.product;
    product.SetProduct(*transform, *transform);
    product.ToCoefficients();
    return CarryCoefficients(product, terms, radix_);
}

}  // namespace quorvan::big
