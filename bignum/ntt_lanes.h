// The number-theoretic transform in vector lanes: four primes below 2^31, each point a 32-bit
// lane. What the transform's passes (bignum/ntt_lanes_kernel.h, compiled once for each lane
// width) and their driver (bignum/ntt_lanes.cpp) share: the primes, the twiddle tables and the
// passes' entry points. Plain structures and declarations only: the kernels are compiled for
// their own instruction sets, and an inline function here would be compiled there too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvan::ntt::lanes {

using U32 = std::uint32_t;
using U64 = std::uint64_t;

constexpr int kPrimes = 4;

// 51 * 2^25 + 1, 27 * 2^26 + 1, 15 * 2^27 + 1 and 63 * 2^25 + 1 (generators 29, 13, 31 and 5):
// roots of unity of order 3 * 2^25 under each, and the first two below the last two, as the
// Chinese remainder takes them in pairs (ntt_lanes.cpp).
constexpr U32 kModuli[kPrimes] = {1711276033u, 1811939329u, 2013265921u, 2113929217u};
constexpr U32 kGenerators[kPrimes] = {29, 13, 31, 5};

// Transform lengths are m and 3m for m a power of two from kMinLengthLog to kMaxLengthLog.
constexpr int kMinLengthLog = 8;
constexpr int kMaxLengthLog = 25;

// The passes work on blocks of kBlockPoints points in the first-level cache, then on the whole
// array a stage or two at a time. The twiddles w_(2h)^j of the stages within a block (half-length
// h up to kTableHalf) sit at index h + j of the tables.
constexpr std::size_t kBlockPoints = std::size_t{1} << 12;
constexpr std::size_t kTableHalf = kBlockPoints / 2;

// Twiddles w with their Shoup quotients floor(w * 2^32 / p), in two arrays so that consecutive
// ones load as a vector.
struct Twiddles {
    const U32* value;
    const U32* quotient;
};

// A stage of half-length h above kTableHalf takes twiddle j = q * fine + r as the product of
// w_(2h / fine)^q, from the table, and w_(2h)^r, from here (r < fine). fine is 4h / kTableHalf
// but at least 32: a multiple of the widest lanes, and large enough that the stages of h and 2h
// can share it (ntt_lanes_kernel.h).
struct LongStage {
    std::size_t fine;
    Twiddles forward;  // w_(2h)^r
    Twiddles inverse;  // w_(2h)^-r
};

// The stage of radix 3 that opens a transform of n = 3m points: twiddles w_n^j and w_n^2j for
// j < m, each as the product of a coarse one (j rounded down to a multiple of `fine`) and a fine
// one (j mod fine); the inverse ones likewise; the cube roots of unity w_n^m and w_n^-m.
struct Radix3Stage {
    std::size_t fine;
    Twiddles coarse1, fine1, coarse2, fine2;  // w^(q fine), w^r, and of w^2
    Twiddles inverseCoarse1, inverseFine1, inverseCoarse2, inverseFine2;
    U32 cube, cubeQuotient, inverseCube, inverseCubeQuotient;
};

// Everything a transform of one length under one prime reads.
struct Plan {
    U32 modulus;
    Twiddles forward;  // index h + j: w_(2h)^j, for h up to kTableHalf
    Twiddles inverse;  // index h + j: w_(2h)^-j
    // longStages[k] serves half-length kTableHalf << (k + 1).
    const LongStage* longStages;
    const Radix3Stage* radix3;  // null for a power of two
};

// The constants of the Chinese remainder (ntt_lanes.cpp) and of the scaling before it: each
// factor with its Shoup quotient, under the prime it is used with.
struct CombineConstants {
    bool scaled;  // residues times scale[k] first
    U32 scale[kPrimes], scaleQuotient[kPrimes];
    U32 inverse0, inverse0Quotient;      // 1 / p0 mod p1
    U32 p0Mod2, p0Mod2Quotient;          // p0 mod p2
    U32 inverse01, inverse01Quotient;    // 1 / (p0 p1) mod p2
    U32 p0Mod3, p0Mod3Quotient;          // p0 mod p3
    U32 p01Mod3, p01Mod3Quotient;        // p0 p1 mod p3
    U32 inverse012, inverse012Quotient;  // 1 / (p0 p1 p2) mod p3
};

// How a transform of n points splits: a pass over the whole array in `groups` independent groups
// of butterflies, then `pieces` transforms of pieceLength points each, independent of one another
// (the forward transform; the inverse takes the pieces first, then the pass). A block in the
// cache has no pass of its own (pieces 0).
struct PassShape {
    std::size_t groups;
    std::size_t pieces;
    std::size_t pieceLength;
};

// The passes for one lane width. Every pointer to points is aligned to 64 bytes, and every count
// of points is a multiple of the lanes.
struct Kernel {
    int laneBits;
    // The transform of a[0, n) (n = 2^k or 3 * 2^k), from natural order to the order the passes
    // leave, in place; or, with a factor, its product with the factor's points (times 2^-32
    // mod p) into out[0, n) (out may be a or the factor, and a is left undefined). Then back:
    // Inverse(Forward(a)) = n a.
    void (*forward)(const Plan& plan, U32* a, std::size_t n, const U32* factor, U32* out);
    void (*inverse)(const Plan& plan, U32* a, std::size_t n);
    // The split of a transform of n points, and its pass on a[0, n) over groups [begin, end):
    // forward and inverse above take a piece as a transform of its own, under the same plan.
    PassShape (*shape)(const Plan& plan, std::size_t n);
    void (*forwardPass)(const Plan& plan, U32* a, std::size_t n, std::size_t begin,
                        std::size_t end);
    void (*inversePass)(const Plan& plan, U32* a, std::size_t n, std::size_t begin,
                        std::size_t end);
    // For the primes k in [first, first + primes): out[(k - first) stride + i], i in
    // [begin, end), is the point digits[2i] + radix * digits[2i + 1] (digits below 2^21, none
    // past `count`) modulo p_k.
    void (*residues)(const U32* digits, std::size_t count, U32 radix, int first, int primes,
                     U32* out, std::size_t stride, std::size_t begin, std::size_t end);
    // out[i] = a[i] b[i] / 2^32 mod p for i < count (out may be a or b).
    void (*multiply)(U32 modulus, U32* out, const U32* a, const U32* b, std::size_t count);
    // a[i] = a[i] * factor mod p (quotient: factor's Shoup quotient).
    void (*scale)(U32 modulus, U32 factor, U32 quotient, U32* a, std::size_t count);
    // The coefficients of points [begin, end) from their residues (areas[k] under prime k): the
    // coefficient c = low + high * p0 p1 leaves low's 32-bit halves in areas 0 and 1, high's in
    // areas 2 and 3.
    void (*combine)(const CombineConstants& constants, U32* const areas[kPrimes], std::size_t begin,
                    std::size_t end);
};

// The kernels, each in a file of its own compiled for its instruction set (which of them a build
// has, and which the processor runs, ntt_lanes.cpp decides). Constant data: nothing of theirs runs
// before the processor is known to have the instructions.
extern const Kernel kKernel128;
extern const Kernel kKernel256;
extern const Kernel kKernel512;

// The driver (ntt_lanes.cpp), for ntt::Spectrum.

// The kernel that transforms made now take (null: the scalar transform); Use(bits) chooses it
// (0: none), false where the build or the processor lacks that width.
const Kernel* Active();
bool Use(int bits);
bool Available(int bits);
// Whether the lanes take a transform of n points, and the shortest one of at least `terms`
// points they take (0: none, the product is too long for them).
bool IsLength(std::size_t n);
std::size_t LengthFor(std::size_t terms);
// The weight of a coefficient's high part: p0 p1.
U64 HighWeight();

// The operations of ntt::Spectrum on a spectrum of n points at `data` (4n lanes, prime k's at
// [kn, (k + 1)n)); `workspace` holds n lanes for each of primesAtOnce (1, 2 or 4) primes.
void SetDigits(const Kernel& kernel, U32* data, std::size_t n, const U32* digits, std::size_t count,
               U32 radix);
void Forward(const Kernel& kernel, U32* data, std::size_t n);
// data becomes the forward transform of its values times factor's points.
void ForwardTimes(const Kernel& kernel, U32* data, std::size_t n, const U32* factor);
void PrepareAsFactor(const Kernel& kernel, U32* data, std::size_t n);
void Multiply(const Kernel& kernel, U32* out, const U32* a, const U32* b, std::size_t n);
void MultiplyByTransformOf(const Kernel& kernel, U32* data, std::size_t n, const U32* digits,
                           std::size_t count, U32 radix, U32* workspace, int primesAtOnce);
void ToCoefficients(const Kernel& kernel, U32* data, std::size_t n, int preparedOperands);

}  // namespace quorvan::ntt::lanes
