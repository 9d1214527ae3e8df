// The transforms: every lane width against the scalar transform, at every length the lanes take
// up to a few hundred thousand points, in every way a product uses them; the longest lengths
// through products whose coefficients are known. A width the processor lacks is skipped with a
// message; the scalar transform and the 128-bit lanes run everywhere (WebAssembly SIMD under
// node).

#include "bignum/ntt.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "doctest.h"

namespace ntt = quorvan::ntt;
using U128 = unsigned __int128;

namespace {

constexpr std::uint32_t kRadix = 1u << 21;  // the widest digits, two to a point
constexpr int kWidths[] = {128, 256, 512};

std::mt19937_64 g_random(20);

// Restores the lane width the process started with.
class LaneWidth {
  public:
    LaneWidth() : saved_(ntt::LaneBits()) {}
    ~LaneWidth() { ntt::SetLaneBits(saved_); }
    LaneWidth(const LaneWidth&) = delete;
    LaneWidth& operator=(const LaneWidth&) = delete;

  private:
    int saved_;
};

std::vector<std::uint32_t> Digits(std::size_t count, bool allTop) {
    std::vector<std::uint32_t> digits(count, kRadix - 1);
    if (!allTop) {
        for (auto& d : digits) d = static_cast<std::uint32_t>(g_random() % kRadix);
    }
    return digits;
}

U128 Coefficient(const ntt::Spectrum::Coefficients& c, std::size_t i) {
    return c.Low(i) + static_cast<U128>(c.High(i)) * c.weight;
}

std::vector<U128> Coefficients(const ntt::Spectrum& s, std::size_t count) {
    std::vector<U128> c(count);
    for (std::size_t i = 0; i < count; ++i) c[i] = Coefficient(s.coefficients(), i);
    return c;
}

// The ways a product takes its spectra (big_natural.cpp): two transforms, the second factor
// transformed a few primes at a time, a transform times a prepared factor in one pass, a
// prepared factor squared, a square.
enum class Way { kTwoTransforms, kTransformOf, kTimesPrepared, kPreparedSquare, kSquare };
constexpr Way kWays[] = {Way::kTwoTransforms, Way::kTransformOf, Way::kTimesPrepared,
                         Way::kPreparedSquare, Way::kSquare};

// The cyclic convolution of length `length` of the points of a and b (b unused for squares).
std::vector<U128> Convolve(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                           std::size_t length, Way way) {
    ntt::Spectrum x;
    x.Resize(length);
    x.SetDigits(a.data(), a.size(), kRadix);
    if (way == Way::kTimesPrepared) {
        ntt::Spectrum y;
        y.Resize(length);
        y.SetDigits(b.data(), b.size(), kRadix);
        y.Forward();
        y.PrepareAsFactor();
        x.ForwardTimes(y);
    } else {
        x.Forward();
    }
    if (way == Way::kPreparedSquare) x.PrepareAsFactor();
    if (way == Way::kPreparedSquare || way == Way::kSquare) {
        x.MultiplyBy(x);
    } else if (way == Way::kTransformOf) {
        std::vector<std::uint64_t> workspace;
        x.MultiplyByTransformOf(b.data(), b.size(), kRadix, workspace);
    } else if (way == Way::kTwoTransforms) {
        ntt::Spectrum y;
        y.Resize(length);
        y.SetDigits(b.data(), b.size(), kRadix);
        y.Forward();
        x.MultiplyBy(y);
    }
    x.ToCoefficients();
    return Coefficients(x, length);
}

// The scalar transform's acyclic product, folded to the cyclic one of `length`.
std::vector<U128> Reference(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, std::size_t length) {
    const std::size_t terms = (a.size() + 1) / 2 + (b.size() + 1) / 2 - 1;
    std::size_t acyclic = 1;
    while (acyclic < terms) acyclic *= 2;
    REQUIRE(ntt::SetLaneBits(0));
    const std::vector<U128> full = Convolve(a, b, acyclic, Way::kTwoTransforms);
    std::vector<U128> folded(length, 0);
    for (std::size_t i = 0; i < terms; ++i) folded[i % length] += full[i];
    return folded;
}

std::vector<int> WidthsHere() {
    std::vector<int> widths;
    for (const int bits : kWidths) {
        if (ntt::LaneBitsAvailable(bits)) {
            widths.push_back(bits);
        } else {
            MESSAGE("no " << bits << "-bit lanes in this build or on this processor: skipped");
        }
    }
    return widths;
}

}  // namespace

TEST_CASE("the lanes take the widest width the processor has") {
    const LaneWidth restore;
    int widest = 0;
    for (const int bits : kWidths) {
        if (ntt::LaneBitsAvailable(bits)) widest = bits;
    }
    if (std::getenv("QUORVAN_LANES") == nullptr) CHECK(ntt::LaneBits() == widest);
#if defined(__x86_64__) || defined(__wasm_simd128__)
    CHECK(ntt::LaneBitsAvailable(128));
#endif
    CHECK_FALSE(ntt::SetLaneBits(64));
    CHECK(ntt::SetLaneBits(0));
    CHECK(ntt::LaneBits() == 0);
    CHECK(ntt::TransformLength(1000) == 1024);  // the scalar transform: powers of two only
}

TEST_CASE("lengths the lanes take: powers of two and three times them, the shortest that holds") {
    const LaneWidth restore;
    for (const int bits : WidthsHere()) {
        REQUIRE(ntt::SetLaneBits(bits));
        CHECK(ntt::TransformLength(1) == 256);
        CHECK(ntt::TransformLength(257) == 512);
        CHECK(ntt::TransformLength(513) == 768);
        CHECK(ntt::TransformLength(769) == 1024);
        CHECK(ntt::TransformLength(1025) == 1536);
        CHECK(ntt::TransformLength(3 << 25) == 3 << 25);
        // Longer than the lanes take: the scalar transform's power of two.
        CHECK(ntt::TransformLength((3 << 25) + 1) == std::size_t{1} << 27);
        ntt::Spectrum s;
        s.Resize(3 << 10);
        CHECK(s.laneBits() == bits);
        s.Resize(std::size_t{1} << 12);
        CHECK(s.laneBits() == bits);
    }
}

TEST_CASE("every lane width gives the scalar transform's coefficients at every length step") {
    const LaneWidth restore;
    const std::vector<int> widths = WidthsHere();
    // 2^8 .. 2^16 and three times them: a register block alone, the blocks of the first-level
    // cache, one and two stages above them with their own twiddles of every size, the radix-3
    // stage; long enough to share the primes out over the threads. Every point filled, so that
    // the product wraps round.
    for (std::size_t m = 256; m <= (std::size_t{1} << 16); m *= 2) {
        for (const std::size_t length : {m, 3 * m}) {
            for (const bool allTop : {false, true}) {
                CAPTURE(length);
                CAPTURE(allTop);
                const std::vector<std::uint32_t> a = Digits(2 * length, allTop);
                const std::vector<std::uint32_t> b = Digits(2 * length - 1, allTop);
                const std::vector<U128> product = Reference(a, b, length);
                const std::vector<U128> square = Reference(a, a, length);
                for (const int bits : widths) {
                    CAPTURE(bits);
                    REQUIRE(ntt::SetLaneBits(bits));
                    for (const Way way : kWays) {
                        CAPTURE(static_cast<int>(way));
                        const bool squares = way == Way::kPreparedSquare || way == Way::kSquare;
                        CHECK((Convolve(a, b, length, way) == (squares ? square : product)));
                    }
                }
            }
        }
    }
}

TEST_CASE("the longest lane transform squares a sparse sequence exactly") {
    // The length that needs the most memory a 32-bit process has (a spectrum of 3 * 2^25 points
    // takes 1.5 GB), with roots of every order: a few points of the largest values in each third,
    // whose squares wrap round, against their products worked out here.
    const LaneWidth restore;
    const std::size_t length = std::size_t{3} << 25;
    const std::size_t third = length / 3;
    const std::vector<std::size_t> at = {0, 1, 12345, third + 5, 2 * third + 7};
    std::vector<std::uint64_t> values(at.size());
    std::vector<std::uint32_t> digits(2 * (at.back() + 1), 0);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const std::uint32_t low = kRadix - 1 - static_cast<std::uint32_t>(i);
        const std::uint32_t high = kRadix - 1 - static_cast<std::uint32_t>(3 * i);
        digits[2 * at[i]] = low;
        digits[2 * at[i] + 1] = high;
        values[i] = low + std::uint64_t{kRadix} * high;
    }
    std::map<std::size_t, U128> expected;  // by position, the sum of the products there
    for (std::size_t i = 0; i < at.size(); ++i) {
        for (std::size_t j = 0; j < at.size(); ++j) {
            expected[(at[i] + at[j]) % length] += static_cast<U128>(values[i]) * values[j];
        }
    }
    ntt::Spectrum s;  // one for every width: its memory is faulted in once
    for (const int bits : WidthsHere()) {
        CAPTURE(bits);
        REQUIRE(ntt::SetLaneBits(bits));
        s.Resize(length);
        REQUIRE(s.laneBits() == bits);
        s.SetDigits(digits.data(), digits.size(), kRadix);
        s.Forward();
        s.MultiplyBy(s);
        s.ToCoefficients();
        std::size_t wrong = 0;
        auto next = expected.begin();
        const ntt::Spectrum::Coefficients coefficients = s.coefficients();
        for (std::size_t i = 0; i < length; ++i) {
            if (next != expected.end() && next->first == i) {
                if (Coefficient(coefficients, i) != (next++)->second) ++wrong;
            } else if (coefficients.Low(i) != 0 || coefficients.High(i) != 0) {
                ++wrong;
            }
        }
        CHECK(wrong == 0);
    }
}
