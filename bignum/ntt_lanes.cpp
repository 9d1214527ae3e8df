// Number-theoretic transforms in vector lanes
// ============================================
//
// The scalar transform (ntt_scalar.cpp) works modulo two primes below 2^62 with 64 x 64-bit
// products; vector units multiply 32-bit lanes (a 64-bit product of two 32-bit lanes is the
// widest that SSE, AVX2, AVX-512 and WebAssembly SIMD all have), so here each point is a 32-bit
// lane and there are four primes below 2^31 instead. Considered:
//
// - 50-bit primes in double precision with fused multiply-adds: fewer primes, but WebAssembly
//   SIMD has no fused multiply-add and SSE none before AVX2, so it would be two implementations;
// - 30-bit primes, so that sums of two values in [0, 2p) fit a lane (lazy reduction): there are
//   not enough of them with roots of order 2^25 and 3;
// - four primes below 2^31 with roots of order 3 * 2^25 (ntt_lanes.h), values kept in [0, p)
//   with one unsigned minimum after each sum (used here). Their product exceeds 2^123: a point
//   still carries two limbs below 2^21 (ntt.h), and a coefficient may sum up to 2^39 products
//   of two points, far more than the longest transform has. Per limb it is twice the scalar's
//   work in primes, but a 512-bit vector does sixteen lanes at once.
//
// The passes (ntt_lanes_kernel.h) are written once for a vector of any width; each width is
// compiled for its own instruction set (128: SSE4.1 or WebAssembly SIMD, 256: AVX2, 512:
// AVX-512F). On x86-64 one program has all three and takes the widest the processor runs, so
// that it runs on any x86-64 (the scalar transform where even SSE4.1 is missing); the
// WebAssembly build has the 128-bit one.
//
// Order: the forward transform is decimation in frequency from natural order, the inverse
// decimation in time back to it, and neither permutes: the spectrum is in the order the passes
// leave it, which only pointwise products read. The last stages of a transform pair points less
// than a vector apart; so each block of kLanes x kLanes points is transposed in registers before
// them, and they pair whole vectors too (ntt_lanes_kernel.h). Above the blocks in the
// first-level cache, two stages go over the whole array at a time, each twiddle the product of
// one from the table and one of the stage's own (LongStage: no table of the full length).
// Lengths are 2^k and 3 * 2^k, the latter opened by a stage of radix 3: a product pays for at
// most 4/3 of the points it needs, not up to twice.
//
// Products: the pointwise products are Montgomery's (times 2^-32); the scaling by 2^32 / n that
// they and the inverse leave is taken out before the Chinese remainder, or taken into a factor
// that multiplies many numbers (PrepareAsFactor), as in the scalar transform.
//
// Chinese remainder: Garner's mixed radix, c = y0 + p0 (y1 + p1 (y2 + p2 y3)) with y_k below p_k,
// all in the lanes, six products by constants a point. It leaves c = low + p0 p1 high with
// low = y0 + p0 y1 and high = y2 + p2 y3 both below 2^62, the shape of the scalar transform's
// coefficients, as 32-bit halves in the spectrum's own memory.
//
// Threads: a long transform is split into as many independent tasks as the pool has threads,
// and more: the four primes' transforms are independent, and each of them is a pass over the
// whole array (in groups of butterflies that are independent too) and then transforms of its
// thirds, quarters or halves (PassShape). The driver runs the passes of a level in runs of
// groups on the pool's threads, level by level, until there are several pieces a thread, and
// then the pieces' transforms as tasks (the inverse the other way up). Every task does what the
// transform on one thread does, in the same order within its points: the result is the same on
// any number of threads. The residues, the pointwise products and the Chinese remainder go in
// runs of points.
//
// Tables: the levels up to kTableHalf are made by the compiler (natively; in WebAssembly when
// first needed); each long stage's own twiddles and each radix-3 stage's are made when a length
// first needs them and kept for the process.

#include "bignum/ntt_lanes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bignum/ntt.h"
#include "bignum/parallel.h"
#include "bignum/processor.h"

namespace quorvan::ntt::lanes {
namespace {

constexpr U32 MulMod(U32 a, U32 b, U32 p) { return static_cast<U32>(U64{a} * b % p); }

constexpr U32 PowMod(U32 base, U64 exponent, U32 p) {
    U32 result = 1;
    base %= p;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1) result = MulMod(result, base, p);
        base = MulMod(base, base, p);
    }
    return result;
}

constexpr U32 InverseMod(U32 a, U32 p) { return PowMod(a, p - 2, p); }

constexpr U32 Quotient(U32 w, U32 p) { return static_cast<U32>((U64{w} << 32) / p); }

// Powers of a fixed root for the tables, each with its quotient, without a division: the next
// power is a Shoup product by the root, and the quotient floor(w 2^32 / p) is first estimated in
// double precision (off by at most one) and then corrected.
class Powers {
  public:
    constexpr Powers(U32 root, U32 p)
        : root_(root), rootQuotient_(Quotient(root, p)), p_(p), scale_(4294967296.0 / p) {}

    constexpr U32 Next(U32 w) const {
        const U32 q = static_cast<U32>((U64{w} * rootQuotient_) >> 32);
        const U32 product = w * root_ - q * p_;  // in [0, 2p)
        return product >= p_ ? product - p_ : product;
    }

    constexpr U32 QuotientOf(U32 w) const {
        auto q = static_cast<U64>(static_cast<double>(w) * scale_);
        const auto remainder = static_cast<std::int64_t>((U64{w} << 32) - q * p_);
        if (remainder < 0) --q;
        if (remainder >= static_cast<std::int64_t>(p_)) ++q;
        return static_cast<U32>(q);
    }

  private:
    U32 root_;
    U32 rootQuotient_;
    U32 p_;
    double scale_;
};

// A primitive root of unity of order `order` (dividing p - 1) under prime k.
constexpr U32 RootOfUnity(int k, U64 order) {
    return PowMod(kGenerators[k], (U64{kModuli[k]} - 1) / order, kModuli[k]);
}

// Twiddle arrays with their own memory, aligned for vector loads.
class OwnedTwiddles {
  public:
    explicit OwnedTwiddles(std::size_t count)
        : memory_(new U32[2 * count + 32]),
          value_(Aligned(memory_.get())),
          quotient_(Aligned(value_ + count)) {}
    // Powers root^0 .. root^(count - 1), with their quotients.
    void MakePowers(U32 root, U32 p, std::size_t count) {
        const Powers powers(root, p);
        U32 w = 1;
        for (std::size_t i = 0; i < count; ++i) {
            value_[i] = w;
            quotient_[i] = powers.QuotientOf(w);
            w = powers.Next(w);
        }
    }
    Twiddles view() const { return Twiddles{value_, quotient_}; }

  private:
    static U32* Aligned(U32* p) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return p + ((64 - address % 64) % 64) / sizeof(U32);
    }
    std::unique_ptr<U32[]> memory_;
    U32* value_;
    U32* quotient_;
};

// The table of one prime, level h at [h, 2h) for h up to kTableHalf: w_(2h)^j and
// w_(2h)^-j = -w_(2h)^(h - j) for j < h, with their quotients (the complement of
// w_(2h)^(h - j)'s, as w 2^32 / p is never whole).
struct LevelTable {
    alignas(64) U32 forwardValue[2 * kTableHalf];
    alignas(64) U32 forwardQuotient[2 * kTableHalf];
    alignas(64) U32 inverseValue[2 * kTableHalf];
    alignas(64) U32 inverseQuotient[2 * kTableHalf];

    // Levels [first, end), powers of two.
    constexpr void MakeLevels(int k, std::size_t first, std::size_t end) {
        const U32 p = kModuli[k];
        for (std::size_t h = first; h < end; h *= 2) {
            const Powers powers(RootOfUnity(k, 2 * U64{h}), p);
            U32 w = 1;
            for (std::size_t j = 0; j < h; ++j) {
                forwardValue[h + j] = w;
                forwardQuotient[h + j] = powers.QuotientOf(w);
                w = powers.Next(w);
            }
            inverseValue[h] = 1;
            inverseQuotient[h] = forwardQuotient[h];
            for (std::size_t j = 1; j < h; ++j) {
                inverseValue[h + j] = p - forwardValue[2 * h - j];
                inverseQuotient[h + j] = ~forwardQuotient[2 * h - j];
            }
        }
    }
};

#if defined(__EMSCRIPTEN__)
// WebAssembly: made level by level when first needed (its memory has no pages to fault in, and
// made by the compiler the tables would add a quarter of a megabyte to the page's download).
LevelTable g_levelTables[kPrimes];
std::size_t g_levelsMade[kPrimes] = {1, 1, 1, 1};  // levels below are made

void MakeLevels(int k, std::size_t levels) {
    if (g_levelsMade[k] >= levels) return;
    g_levelTables[k].MakeLevels(k, g_levelsMade[k], levels);
    g_levelsMade[k] = levels;
}
#else
// Made by the compiler: in the program's read-only data a fresh process maps them from the file
// some 16 pages a fault, where tables made at run time take a fault every page, a visible part of
// a short conversion's whole process.
constexpr LevelTable MakeLevelTable(int k) {
    LevelTable table{};
    table.MakeLevels(k, 1, 2 * kTableHalf);
    return table;
}

constexpr LevelTable g_levelTables[kPrimes] = {MakeLevelTable(0), MakeLevelTable(1),
                                               MakeLevelTable(2), MakeLevelTable(3)};

void MakeLevels(int, std::size_t) {}
#endif

// Everything else made for one prime: the long stages, the radix-3 stages and the plans that
// point into them. Written only under the mutex, and a plan is published only once everything
// it points to is made.
struct PrimeState {
    std::array<LongStage, kMaxLengthLog> longStages{};
    std::array<std::unique_ptr<OwnedTwiddles>, 2 * kMaxLengthLog> longStageMemory;
    std::array<std::unique_ptr<Radix3Stage>, kMaxLengthLog + 1> radix3;
    std::vector<std::unique_ptr<OwnedTwiddles>> radix3Memory;
    std::array<std::array<std::unique_ptr<Plan>, 2>, kMaxLengthLog + 1> plans;
    std::array<std::array<std::atomic<const Plan*>, 2>, kMaxLengthLog + 1> published{};
};

std::mutex g_tablesMutex;
std::array<PrimeState, kPrimes> g_primes;

// The long stages of half-lengths 2 kTableHalf .. h.
void MakeLongStages(int k, std::size_t h) {
    PrimeState& state = g_primes[k];
    const U32 p = kModuli[k];
    std::size_t index = 0;
    for (std::size_t stage = 2 * kTableHalf; stage <= h; stage *= 2, ++index) {
        if (state.longStageMemory[2 * index]) continue;
        const std::size_t fine = std::max<std::size_t>(32, 4 * stage / kTableHalf);
        const U32 root = RootOfUnity(k, 2 * U64{stage});
        auto forward = std::make_unique<OwnedTwiddles>(fine);
        auto inverse = std::make_unique<OwnedTwiddles>(fine);
        forward->MakePowers(root, p, fine);
        inverse->MakePowers(InverseMod(root, p), p, fine);
        state.longStages[index] = LongStage{fine, forward->view(), inverse->view()};
        state.longStageMemory[2 * index] = std::move(forward);
        state.longStageMemory[2 * index + 1] = std::move(inverse);
    }
}

// The radix-3 stage of 3m points, m = 2^log.
const Radix3Stage* MakeRadix3(int k, int log) {
    PrimeState& state = g_primes[k];
    if (state.radix3[log]) return state.radix3[log].get();
    const U32 p = kModuli[k];
    const std::size_t m = std::size_t{1} << log;
    const std::size_t fine = std::size_t{1} << ((log + 1) / 2);  // at least 16: m >= 2^8
    const std::size_t coarse = m / fine;
    const U32 w = RootOfUnity(k, 3 * U64{m});
    const U32 inverse = InverseMod(w, p);
    auto stage = std::make_unique<Radix3Stage>();
    stage->fine = fine;
    const auto make = [&](U32 root, std::size_t count) {
        state.radix3Memory.push_back(std::make_unique<OwnedTwiddles>(count));
        state.radix3Memory.back()->MakePowers(root, p, count);
        return state.radix3Memory.back()->view();
    };
    const U32 w2 = MulMod(w, w, p);
    const U32 inverse2 = MulMod(inverse, inverse, p);
    stage->fine1 = make(w, fine);
    stage->coarse1 = make(PowMod(w, fine, p), coarse);
    stage->fine2 = make(w2, fine);
    stage->coarse2 = make(PowMod(w2, fine, p), coarse);
    stage->inverseFine1 = make(inverse, fine);
    stage->inverseCoarse1 = make(PowMod(inverse, fine, p), coarse);
    stage->inverseFine2 = make(inverse2, fine);
    stage->inverseCoarse2 = make(PowMod(inverse2, fine, p), coarse);
    stage->cube = PowMod(w, m, p);
    stage->cubeQuotient = Quotient(stage->cube, p);
    stage->inverseCube = PowMod(inverse, m, p);
    stage->inverseCubeQuotient = Quotient(stage->inverseCube, p);
    state.radix3[log] = std::move(stage);
    return state.radix3[log].get();
}

int Log2(std::size_t power) {
    int log = 0;
    while ((std::size_t{1} << log) < power) ++log;
    return log;
}

// The plan of prime k for a transform of n points (a lane length).
const Plan& PlanFor(int k, std::size_t n) {
    const bool radix3 = n % 3 == 0;
    const std::size_t m = radix3 ? n / 3 : n;
    const int log = Log2(m);
    std::atomic<const Plan*>& published = g_primes[k].published[log][radix3 ? 1 : 0];
    if (const Plan* plan = published.load(std::memory_order_acquire)) return *plan;
    const std::lock_guard<std::mutex> lock(g_tablesMutex);
    if (const Plan* plan = published.load(std::memory_order_relaxed)) return *plan;
    PrimeState& state = g_primes[k];
    MakeLevels(k, std::min(m, 2 * kTableHalf));
    if (m > kBlockPoints) MakeLongStages(k, m / 2);
    auto plan = std::make_unique<Plan>();
    plan->modulus = kModuli[k];
    const LevelTable& table = g_levelTables[k];
    plan->forward = Twiddles{table.forwardValue, table.forwardQuotient};
    plan->inverse = Twiddles{table.inverseValue, table.inverseQuotient};
    plan->longStages = state.longStages.data();
    plan->radix3 = radix3 ? MakeRadix3(k, log) : nullptr;
    state.plans[log][radix3 ? 1 : 0] = std::move(plan);
    published.store(state.plans[log][radix3 ? 1 : 0].get(), std::memory_order_release);
    return *state.plans[log][radix3 ? 1 : 0];
}

// The kernel of a width, when this build has it and the processor runs it.
const Kernel* KernelOfWidth(int bits) {
#if QUORVAN_LANES_X86
    switch (bits) {
        case 512:
            return ProcessorRuns(VectorSet::kAvx512f) ? &kKernel512 : nullptr;
        case 256:
            return ProcessorRuns(VectorSet::kAvx2) ? &kKernel256 : nullptr;
        case 128:
            return ProcessorRuns(VectorSet::kSse41) ? &kKernel128 : nullptr;
        default:
            return nullptr;
    }
#elif QUORVAN_LANES_WASM
    return bits == 128 ? &kKernel128 : nullptr;
#else
    (void)bits;
    return nullptr;
#endif
}

// The widest kernel the processor runs.
const Kernel* DefaultKernel() {
    for (const int bits : {512, 256, 128}) {
        if (const Kernel* kernel = KernelOfWidth(bits)) return kernel;
    }
    return nullptr;
}

std::atomic<const Kernel*> g_active{nullptr};
std::once_flag g_activeChosen;

bool Shared(std::size_t n) { return n >= kParallelPoints && parallel::Threads() > 1; }

// Runs body(begin, end) over [0, n) in runs of a multiple of the widest lanes, spread over the
// pool's threads for long transforms.
template <class Body>
void InRuns(std::size_t n, const Body& body) {
    std::size_t pieces = 1;
    if (Shared(n)) pieces = 4 * parallel::Threads();
    const std::size_t run = (n / pieces + 15) / 16 * 16;
    if (pieces == 1) return body(std::size_t{0}, n);
    parallel::ForEach(pieces, [&](std::size_t piece) {
        const std::size_t begin = std::min(n, piece * run);
        const std::size_t end = std::min(n, begin + run);
        if (begin < end) body(begin, end);
    });
}

// body(k, begin, end) over the points [0, n) of each prime k < primes, in runs over the pool's
// threads for long transforms.
template <class Body>
void InPrimeRuns(std::size_t n, int primes, const Body& body) {
    if (!Shared(n)) {
        for (int k = 0; k < primes; ++k) body(k, std::size_t{0}, n);
        return;
    }
    const std::size_t runs = std::max<std::size_t>(1, 4 * parallel::Threads() / kPrimes);
    const std::size_t run = (n / runs + 15) / 16 * 16;
    parallel::ForEach(static_cast<std::size_t>(primes) * runs, [&](std::size_t task) {
        const std::size_t begin = std::min(n, task % runs * run);
        const std::size_t end = std::min(n, begin + run);
        if (begin < end) body(static_cast<int>(task / runs), begin, end);
    });
}

// The transforms of a step: array i (of `count`, at most kPrimes) is n points under prime
// primes[i]; a forward one leaves its points times factors[i]'s in outs[i] where factors[i] is
// not null (Kernel::forward).
struct Arrays {
    int count;
    int primes[kPrimes];
    U32* points[kPrimes];
    const U32* factors[kPrimes];
    U32* outs[kPrimes];
};

// Points [offset, offset + length) of array `array`: a pass's part, or a transform of its own.
struct Piece {
    int array;
    std::size_t offset;
    std::size_t length;
};

// The pieces of every level of the split of the arrays' transforms: level 0 the whole arrays,
// each next level the pieces of the one before, until there are kPiecesPerThread a thread or
// the pieces are blocks.
constexpr std::size_t kPiecesPerThread = 4;

std::vector<std::vector<Piece>> SplitLevels(const Kernel& kernel, const Arrays& arrays,
                                            const Plan* const plans[], std::size_t n) {
    std::vector<std::vector<Piece>> levels(1);
    for (int i = 0; i < arrays.count; ++i) levels[0].push_back(Piece{i, 0, n});
    const std::size_t wanted = kPiecesPerThread * parallel::Threads();
    while (levels.back().size() < wanted) {
        const std::vector<Piece>& last = levels.back();
        const PassShape shape = kernel.shape(*plans[0], last[0].length);
        if (shape.pieces == 0) break;
        std::vector<Piece> next;
        next.reserve(last.size() * shape.pieces);
        for (const Piece& piece : last) {
            for (std::size_t j = 0; j < shape.pieces; ++j) {
                next.push_back(
                    Piece{piece.array, piece.offset + j * shape.pieceLength, shape.pieceLength});
            }
        }
        levels.push_back(std::move(next));
    }
    return levels;
}

// The passes of the pieces of a level, each in runs of its groups, on the pool's threads.
template <bool kForward>
void LevelPasses(const Kernel& kernel, const Arrays& arrays, const Plan* const plans[],
                 const std::vector<Piece>& pieces) {
    const PassShape shape = kernel.shape(*plans[0], pieces[0].length);
    const std::size_t threads = parallel::Threads();
    const std::size_t runs = std::min(
        shape.groups, std::max<std::size_t>(1, (2 * threads + pieces.size() - 1) / pieces.size()));
    parallel::ForEach(pieces.size() * runs, [&](std::size_t task) {
        const Piece& piece = pieces[task / runs];
        const std::size_t run = task % runs;
        const std::size_t begin = shape.groups * run / runs;
        const std::size_t end = shape.groups * (run + 1) / runs;
        U32* a = arrays.points[piece.array] + piece.offset;
        const Plan& plan = *plans[piece.array];
        if (kForward) {
            kernel.forwardPass(plan, a, piece.length, begin, end);
        } else {
            kernel.inversePass(plan, a, piece.length, begin, end);
        }
    });
}

void ForwardAll(const Kernel& kernel, const Arrays& arrays, std::size_t n) {
    const Plan* plans[kPrimes];
    for (int i = 0; i < arrays.count; ++i) plans[i] = &PlanFor(arrays.primes[i], n);
    const auto transform = [&](const Piece& piece) {
        const U32* factor = arrays.factors[piece.array];
        kernel.forward(*plans[piece.array], arrays.points[piece.array] + piece.offset, piece.length,
                       factor == nullptr ? nullptr : factor + piece.offset,
                       factor == nullptr ? nullptr : arrays.outs[piece.array] + piece.offset);
    };
    if (!Shared(n)) {
        for (int i = 0; i < arrays.count; ++i) transform(Piece{i, 0, n});
        return;
    }
    const std::vector<std::vector<Piece>> levels = SplitLevels(kernel, arrays, plans, n);
    for (std::size_t level = 0; level + 1 < levels.size(); ++level) {
        LevelPasses<true>(kernel, arrays, plans, levels[level]);
    }
    const std::vector<Piece>& pieces = levels.back();
    parallel::ForEach(pieces.size(), [&](std::size_t i) { transform(pieces[i]); });
}

void InverseAll(const Kernel& kernel, const Arrays& arrays, std::size_t n) {
    const Plan* plans[kPrimes];
    for (int i = 0; i < arrays.count; ++i) plans[i] = &PlanFor(arrays.primes[i], n);
    const auto transform = [&](const Piece& piece) {
        kernel.inverse(*plans[piece.array], arrays.points[piece.array] + piece.offset,
                       piece.length);
    };
    if (!Shared(n)) {
        for (int i = 0; i < arrays.count; ++i) transform(Piece{i, 0, n});
        return;
    }
    const std::vector<std::vector<Piece>> levels = SplitLevels(kernel, arrays, plans, n);
    const std::vector<Piece>& pieces = levels.back();
    parallel::ForEach(pieces.size(), [&](std::size_t i) { transform(pieces[i]); });
    for (std::size_t level = levels.size() - 1; level-- > 0;) {
        LevelPasses<false>(kernel, arrays, plans, levels[level]);
    }
}

U32* Area(U32* data, std::size_t n, int k) { return data + static_cast<std::size_t>(k) * n; }

// 2^32 / n mod p: the scaling that a pointwise product and the inverse leave, undone.
U32 Unscale(int k, std::size_t n) {
    const U32 p = kModuli[k];
    return MulMod(PowMod(2, 32, p), InverseMod(static_cast<U32>(n % p), p), p);
}

CombineConstants MakeCombineConstants() {
    CombineConstants c{};
    const U32 p0 = kModuli[0];
    const U32 p1 = kModuli[1];
    const U32 p2 = kModuli[2];
    const U32 p3 = kModuli[3];
    const auto set = [](U32& value, U32& quotient, U32 x, U32 p) {
        value = x;
        quotient = Quotient(x, p);
    };
    set(c.inverse0, c.inverse0Quotient, InverseMod(p0 % p1, p1), p1);
    set(c.p0Mod2, c.p0Mod2Quotient, p0 % p2, p2);
    set(c.inverse01, c.inverse01Quotient, InverseMod(MulMod(p0 % p2, p1 % p2, p2), p2), p2);
    set(c.p0Mod3, c.p0Mod3Quotient, p0 % p3, p3);
    const U32 p01 = MulMod(p0 % p3, p1 % p3, p3);
    set(c.p01Mod3, c.p01Mod3Quotient, p01, p3);
    set(c.inverse012, c.inverse012Quotient, InverseMod(MulMod(p01, p2 % p3, p3), p3), p3);
    return c;
}

}  // namespace

const Kernel* Active() {
    std::call_once(g_activeChosen, [] { g_active.store(DefaultKernel()); });
    return g_active.load();
}

bool Use(int bits) {
    Active();  // the default first, so that it cannot overwrite this choice later
    if (bits == 0) {
        g_active.store(nullptr);
        return true;
    }
    const Kernel* kernel = KernelOfWidth(bits);
    if (kernel == nullptr) return false;
    g_active.store(kernel);
    return true;
}

bool Available(int bits) { return KernelOfWidth(bits) != nullptr; }

bool IsLength(std::size_t n) {
    const std::size_t m = n % 3 == 0 ? n / 3 : n;
    return m >= (std::size_t{1} << kMinLengthLog) && m <= (std::size_t{1} << kMaxLengthLog) &&
           (m & (m - 1)) == 0;
}

std::size_t LengthFor(std::size_t terms) {
    std::size_t best = 0;
    for (int log = kMinLengthLog; log <= kMaxLengthLog; ++log) {
        for (const std::size_t n : {std::size_t{1} << log, std::size_t{3} << log}) {
            if (n >= terms && (best == 0 || n < best)) best = n;
        }
    }
    return best;
}

U64 HighWeight() { return U64{kModuli[0]} * kModuli[1]; }

void SetDigits(const Kernel& kernel, U32* data, std::size_t n, const U32* digits, std::size_t count,
               U32 radix) {
    InRuns(n, [&](std::size_t begin, std::size_t end) {
        kernel.residues(digits, count, radix, 0, kPrimes, data, n, begin, end);
    });
}

namespace {

// The four primes' arrays of a spectrum at `data`.
Arrays SpectrumArrays(U32* data, std::size_t n) {
    Arrays arrays{};
    arrays.count = kPrimes;
    for (int k = 0; k < kPrimes; ++k) {
        arrays.primes[k] = k;
        arrays.points[k] = Area(data, n, k);
    }
    return arrays;
}

}  // namespace

void Forward(const Kernel& kernel, U32* data, std::size_t n) {
    ForwardAll(kernel, SpectrumArrays(data, n), n);
}

void ForwardTimes(const Kernel& kernel, U32* data, std::size_t n, const U32* factor) {
    Arrays arrays = SpectrumArrays(data, n);
    for (int k = 0; k < kPrimes; ++k) {
        arrays.factors[k] = factor + static_cast<std::size_t>(k) * n;
        arrays.outs[k] = arrays.points[k];
    }
    ForwardAll(kernel, arrays, n);
}

void PrepareAsFactor(const Kernel& kernel, U32* data, std::size_t n) {
    U32 factors[kPrimes];
    for (int k = 0; k < kPrimes; ++k) factors[k] = Unscale(k, n);
    InPrimeRuns(n, kPrimes, [&](int k, std::size_t begin, std::size_t end) {
        kernel.scale(kModuli[k], factors[k], Quotient(factors[k], kModuli[k]),
                     Area(data, n, k) + begin, end - begin);
    });
}

void Multiply(const Kernel& kernel, U32* out, const U32* a, const U32* b, std::size_t n) {
    InPrimeRuns(n, kPrimes, [&](int k, std::size_t begin, std::size_t end) {
        const std::size_t at = static_cast<std::size_t>(k) * n + begin;
        kernel.multiply(kModuli[k], out + at, a + at, b + at, end - begin);
    });
}

void MultiplyByTransformOf(const Kernel& kernel, U32* data, std::size_t n, const U32* digits,
                           std::size_t count, U32 radix, U32* workspace, int primesAtOnce) {
    for (int first = 0; first < kPrimes; first += primesAtOnce) {
        InRuns(n, [&](std::size_t begin, std::size_t end) {
            kernel.residues(digits, count, radix, first, primesAtOnce, workspace, n, begin, end);
        });
        Arrays arrays{};
        arrays.count = primesAtOnce;
        for (int i = 0; i < primesAtOnce; ++i) {
            arrays.primes[i] = first + i;
            arrays.points[i] = Area(workspace, n, i);
            arrays.factors[i] = Area(data, n, first + i);
            arrays.outs[i] = Area(data, n, first + i);
        }
        ForwardAll(kernel, arrays, n);
    }
}

void ToCoefficients(const Kernel& kernel, U32* data, std::size_t n, int preparedOperands) {
    InverseAll(kernel, SpectrumArrays(data, n), n);
    static const CombineConstants kCombine = MakeCombineConstants();
    CombineConstants constants = kCombine;
    constants.scaled = preparedOperands != 1;
    for (int k = 0; k < kPrimes; ++k) {
        const U32 p = kModuli[k];
        U32 factor = Unscale(k, n);
        // A prepared factor squared: one scaling too many.
        if (preparedOperands == 2) factor = InverseMod(factor, p);
        constants.scale[k] = factor;
        constants.scaleQuotient[k] = Quotient(factor, p);
    }
    U32* const areas[kPrimes] = {Area(data, n, 0), Area(data, n, 1), Area(data, n, 2),
                                 Area(data, n, 3)};
    InRuns(n, [&](std::size_t begin, std::size_t end) {
        kernel.combine(constants, areas, begin, end);
    });
}

}  // namespace quorvan::ntt::lanes
