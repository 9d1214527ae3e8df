// Differential tests of the fast routines against the limb routines, whose digits are the
// required ones, and of the big-number products against the schoolbook product. Sizes stay
// where the quadratic limb routines are quick; the long texts are checked against GMP in
// reference_test.cpp.

#include "engine/fast_routines.h"

#include <array>
#include <random>
#include <string>
#include <vector>

#include "bignum/big_natural.h"
#include "bignum/ntt.h"
#include "bignum/radix_conversion.h"
#include "doctest.h"
#include "engine/conversion_paths.h"
#include "engine/converter.h"
#include "engine/digits.h"
#include "engine/limb_routines.h"
#include "tests/random_digits.h"

namespace big = quorvan::big;
namespace fast = quorvan::fast;
namespace limbs = quorvan::limbs;
namespace ntt = quorvan::ntt;
namespace paths = quorvan::paths;
using quorvan::DigitChar;

namespace {

quorvan::test::RandomDigitTexts draw(4);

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

// The shapes that hunt carries: runs of the top digit, a one and zeros, top digits then zeros,
// zeros then random, plain random.
std::vector<std::string> Shapes(int base, int length) {
    const char top = DigitChar(base - 1);
    return {std::string(length, top), "1" + std::string(length - 1, '0'),
            std::string(length / 2, top) + std::string(length - length / 2, '0'),
            std::string(length / 3, '0') + draw.Digits(base, length - length / 3),
            draw.Digits(base, length)};
}

big::Limbs RandomLimbs(const big::Radix& radix, std::size_t count, bool allTop) {
    big::Limbs limbs(count);
    for (auto& limb : limbs) {
        limb = allTop ? radix.value() - 1
                      : std::uniform_int_distribution<std::uint32_t>(
                            0, radix.value() - 1)(draw.engine());
    }
    big::Normalise(limbs);
    return limbs;
}

// The value of `limbs` modulo q (below 2^63).
std::uint64_t Residue(const big::Limbs& limbs, const big::Radix& radix, std::uint64_t q) {
    unsigned __int128 r = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) r = (r * radix.value() + limbs[i]) % q;
    return static_cast<std::uint64_t>(r);
}

}  // namespace

TEST_CASE("Karatsuba and transform products equal schoolbook products") {
    for (const big::Radix& radix :
         {big::Radix::For(10), big::Radix::For(2), big::Radix::For(62), big::Radix(3, 13)}) {
        for (const auto& sizes : std::vector<std::pair<std::size_t, std::size_t>>{
                 {2, 3},  // shorter than the schoolbook's four rows at a time
                 {39, 39},
                 {40, 40},
                 {41, 1000},    // rows left over after the fours
                 {129, 130},    // Karatsuba's first level, halves of unequal length
                 {65, 200},     // an operand short beside the other one's half
                 {383, 384},    // both sides of the transforms' thresholds: 512-bit lanes,
                 {511, 512},    // WebAssembly's lanes,
                 {1023, 1024},  // 256-bit lanes,
                 {1535, 1536},  // the others
                 {1601, 9001},  // the longer factor in pieces of shorter transforms, odd ends
                 {333, 517},
                 {1024, 1025},
                 {3000, 2000},
                 {9000, 7000}}) {  // the last: transforms longer than a cache block
            const std::size_t sizeA = sizes.first;  // CAPTURE cannot take structured bindings
            const std::size_t sizeB = sizes.second;
            for (const bool allTop : {true, false}) {
                CAPTURE(radix.value());
                CAPTURE(sizeA);
                CAPTURE(sizeB);
                CAPTURE(allTop);
                const big::Limbs a = RandomLimbs(radix, sizeA, allTop);
                const big::Limbs b = RandomLimbs(radix, sizeB, allTop);
                const big::Limbs expected = big::MultiplySchoolbook(a, b, radix);
                CHECK(big::Multiply(a, b, radix) == expected);
                CHECK(big::MultiplyKaratsuba(a, b, radix) == expected);
                CHECK(big::MultiplyByTransform(a, b, radix) == expected);
                CHECK(big::FixedFactor(b, radix).MultiplyBy(a) == expected);
                // Pieces stand in for operands too long for one transform.
                CHECK(big::MultiplyInPieces(a, b, 97, radix) == expected);
            }
        }
        const big::Limbs c = RandomLimbs(radix, 700, false);
        CHECK(big::FixedFactor(c, radix).Square() == big::MultiplySchoolbook(c, c, radix));
    }
}

TEST_CASE("Karatsuba's leaves equal the schoolbook product on both sides of their vector blocks") {
    // A shorter factor of at most 64 limbs is one leaf: its rows four at a time and the ones left
    // over, the longer factor in blocks of four limbs (eight where the transforms have 512-bit
    // lanes) with the columns past them and in pieces of 256 limbs. Every lane width the
    // processor has, as the leaves follow it.
    const LaneWidth restore;
    for (const int bits : {0, 128, 256, 512}) {
        if (!ntt::LaneBitsAvailable(bits)) continue;
        REQUIRE(ntt::SetLaneBits(bits));
        for (const big::Radix& radix :
             {big::Radix::For(10), big::Radix::For(2), big::Radix(3, 13)}) {
            for (const std::size_t sizeB : {1, 2, 3, 4, 5, 7, 8, 9, 63, 64}) {
                for (const std::size_t sizeA :
                     {1,  2,  3,  4,  5,  6,   7,   8,   9,   11,  12,  13, 14,
                      20, 21, 22, 64, 65, 255, 256, 257, 259, 261, 512, 515}) {
                    if (sizeA < sizeB) continue;
                    for (const bool allTop : {true, false}) {
                        CAPTURE(bits);
                        CAPTURE(radix.value());
                        CAPTURE(sizeA);
                        CAPTURE(sizeB);
                        CAPTURE(allTop);
                        const big::Limbs a = RandomLimbs(radix, sizeA, allTop);
                        const big::Limbs b = RandomLimbs(radix, sizeB, allTop);
                        CHECK(big::MultiplyKaratsuba(a, b, radix) ==
                              big::MultiplySchoolbook(a, b, radix));
                    }
                }
            }
        }
    }
}

TEST_CASE("the basecase's rows add their products to the columns, four rows at once or one") {
    // Rows of lengths on both sides of the blocks of four columns, each shorter one ending in
    // its own block or in the same one; top limbs and factors, then random ones, over columns
    // that hold a sum already.
    const std::uint32_t top = big::Radix::For(2).value() - 1;
    const std::vector<std::array<std::size_t, 4>> lengthTable = {
        {0, 0, 0, 5},  {1, 2, 3, 4},     {3, 4, 5, 6},     {4, 4, 4, 4},    {5, 9, 13, 17},
        {7, 7, 8, 11}, {60, 61, 62, 63}, {64, 65, 66, 67}, {0, 64, 64, 64}, {125, 126, 127, 131}};
    for (const std::array<std::size_t, 4>& lengths : lengthTable) {
        for (const bool allTop : {true, false}) {
            CAPTURE(lengths[0]);
            CAPTURE(lengths[1]);
            CAPTURE(lengths[2]);
            CAPTURE(lengths[3]);
            CAPTURE(allTop);
            const auto limb = [&] {
                return allTop ? top
                              : std::uniform_int_distribution<std::uint32_t>(0, top)(draw.engine());
            };
            std::vector<big::Limbs> rows(4);
            std::uint32_t factors[4];
            for (std::size_t r = 0; r < 4; ++r) {
                rows[r].resize(lengths[r]);
                for (std::uint32_t& value : rows[r]) value = limb();
                factors[r] = limb();
            }
            std::vector<std::uint64_t> start(lengths[3] + 1);
            for (std::uint64_t& column : start) column = draw.engine()() >> 4;
            std::vector<std::uint64_t> expected = start;
            for (std::size_t r = 0; r < 4; ++r) {
                for (std::size_t j = 0; j < lengths[r]; ++j) {
                    expected[j] += std::uint64_t{factors[r]} * rows[r][j];
                }
            }
            const std::uint32_t* const rowData[4] = {rows[0].data(), rows[1].data(), rows[2].data(),
                                                     rows[3].data()};
            std::vector<std::uint64_t> four = start;
            big::AddProductColumns4(four.data(), rowData, lengths.data(), factors);
            CHECK(four == expected);
            std::vector<std::uint64_t> one = start;
            for (std::size_t r = 0; r < 4; ++r) {
                big::AddProductColumns(one.data(), rowData[r], lengths[r], factors[r]);
            }
            CHECK(one == expected);
        }
    }
}

TEST_CASE("carried columns keep the value of the uncarried ones") {
    // Columns below 2^62, carried in four chains at once (a power-of-two radix by shifts):
    // normalised limbs with the same residues. A run of top limbs after a large first column
    // makes the first chain's carry run on through every later quarter into the top.
    constexpr std::uint64_t kPrimes[] = {1000000007, 998244353};
    for (const big::Radix& radix :
         {big::Radix::For(10), big::Radix::For(62), big::Radix(3, 13), big::Radix::For(2)}) {
        std::vector<std::vector<std::uint64_t>> cases;
        for (const std::size_t count : {1, 3, 4, 5, 9, 40, 203}) {
            std::vector<std::uint64_t> columns(count);
            for (auto& column : columns) column = draw.engine()() >> 2;
            cases.push_back(columns);
        }
        std::vector<std::uint64_t> spilling(13, radix.value() - 1);
        spilling[0] = spilling[1] = (std::uint64_t{1} << 62) - 1;
        cases.push_back(spilling);
        for (const std::vector<std::uint64_t>& columns : cases) {
            CAPTURE(radix.value());
            CAPTURE(columns.size());
            const big::Limbs limbs = big::CarryColumns(columns, columns.size(), radix);
            CHECK((limbs.empty() || limbs.back() != 0));
            for (const std::uint32_t limb : limbs) CHECK(limb < radix.value());
            for (const std::uint64_t q : kPrimes) {
                unsigned __int128 expected = 0;
                for (std::size_t i = columns.size(); i-- > 0;) {
                    expected = (expected * radix.value() + columns[i]) % q;
                }
                CHECK(Residue(limbs, radix, q) == static_cast<std::uint64_t>(expected));
            }
        }
    }
}

TEST_CASE("a long product's carries run on across the threads' runs") {
    // (r^n - 1)(r^n + 1) = r^2n - 1: every limb of the product is the top one, so a carry into
    // any of them runs to the end, across every run the pool's threads carry by themselves.
    for (const big::Radix& radix : {big::Radix::For(10), big::Radix::For(2)}) {
        CAPTURE(radix.value());
        const std::size_t n = 140000;
        const big::Limbs tops(n, radix.value() - 1);
        big::Limbs ends(n + 1, 0);
        ends.front() = ends.back() = 1;
        CHECK(big::Multiply(tops, ends, radix) == big::Limbs(2 * n, radix.value() - 1));
    }
}

TEST_CASE("products longer than the table of roots agree modulo primes") {
    // 2^19 points: the stages above 2^13 points take their roots as products of two, some of them
    // shared out over the threads. The schoolbook product is out of reach; a wrong coefficient
    // shows in the residues.
    const big::Radix radix = big::Radix::For(10);
    const big::Limbs a = RandomLimbs(radix, 300000, false);
    const big::Limbs b = RandomLimbs(radix, 310000, true);
    const big::Limbs product = big::Multiply(a, b, radix);
    big::FixedFactor factor(b, radix);
    CHECK(factor.MultiplyBy(a) == product);
    const big::Limbs square = factor.Square();
    for (const std::uint64_t q :
         {(1ull << 61) - 1, 4611686018427387847ull, 999999999999999989ull}) {
        CAPTURE(q);
        const auto ra = static_cast<unsigned __int128>(Residue(a, radix, q));
        const auto rb = static_cast<unsigned __int128>(Residue(b, radix, q));
        CHECK(Residue(product, radix, q) == static_cast<std::uint64_t>(ra * rb % q));
        CHECK(Residue(square, radix, q) == static_cast<std::uint64_t>(rb * rb % q));
    }
}

TEST_CASE("integers: fast and limb routines agree for every base around limb and split sizes") {
    for (int base = 2; base <= 62; ++base) {
        if (base == 10) continue;
        const int perLimb = big::Radix::For(base).digits();
        for (int length : {1, 2, perLimb - 1, perLimb, perLimb + 1, 31 * perLimb, 32 * perLimb + 1,
                           65 * perLimb, 1500}) {
            if (length < 1) continue;
            for (const std::string& digits : Shapes(base, length)) {
                CAPTURE(base);
                CAPTURE(digits);
                CHECK(fast::IntegerToDecimal(digits, base) ==
                      limbs::IntegerToDecimal(digits, base));
                const std::string decimal = Shapes(10, length)[draw.Int(0, 4)];
                CAPTURE(decimal);
                CHECK(fast::IntegerFromDecimal(decimal, base) ==
                      limbs::IntegerFromDecimal(decimal, base));
            }
        }
    }
    CHECK(fast::IntegerToDecimal("", 7) == "");
    CHECK(fast::IntegerToDecimal("000", 7) == "");
    CHECK(fast::IntegerFromDecimal("", 7) == "0");
    CHECK(fast::IntegerFromDecimal("000", 7) == "0");
}

TEST_CASE("integers: fast and limb routines agree around the basecase of the radix change") {
    // Lengths at the basecase and its doublings (where the divide-and-conquer levels begin), and
    // between them (where a short number's chunk is fitted to its length, below the basecase),
    // in both directions, for bases with power-of-two, small and large radices.
    for (const int base : {2, 3, 7, 16, 36, 39, 61, 62}) {
        const big::Radix radix = big::Radix::For(base);
        const big::Radix decimal = big::Radix::For(10);
        const std::size_t toDecimal = big::BasecaseLimbs(radix, decimal) * radix.digits();
        const std::size_t fromDecimal = big::BasecaseLimbs(decimal, radix) * decimal.digits();
        for (const std::size_t steps : {1, 2, 3, 4, 5}) {
            for (const std::size_t extra : {0, 1}) {
                const int length = static_cast<int>(steps * toDecimal + extra);
                const int decimalLength = static_cast<int>(steps * fromDecimal + extra);
                for (const int shape : {0, 4}) {  // all top digits, random
                    const std::string digits = Shapes(base, length)[shape];
                    const std::string decimalDigits = Shapes(10, decimalLength)[shape];
                    CAPTURE(base);
                    CAPTURE(length);
                    CAPTURE(decimalLength);
                    CHECK(fast::IntegerToDecimal(digits, base) ==
                          limbs::IntegerToDecimal(digits, base));
                    CHECK(fast::IntegerFromDecimal(decimalDigits, base) ==
                          limbs::IntegerFromDecimal(decimalDigits, base));
                }
            }
        }
    }
}

TEST_CASE("short numbers take the powers that earlier ones of their chunk kept") {
    // Source lengths c 2^j share a chunk: a longer number adds levels to the kept powers, a
    // shorter one takes the lower levels of them, and a base pair or chunk takes only its own.
    for (const int base : {2, 7, 62}) {
        const int perLimb = big::Radix::For(base).digits();
        big::ReleaseKeptTables();
        for (const int limbCount : {300, 1200, 600, 2400, 300, 301}) {
            const std::string digits = Shapes(base, limbCount * perLimb)[4];
            const std::string decimal = Shapes(10, limbCount * 6)[4];
            CAPTURE(base);
            CAPTURE(limbCount);
            CHECK(fast::IntegerToDecimal(digits, base) == limbs::IntegerToDecimal(digits, base));
            CHECK(fast::IntegerFromDecimal(decimal, base) ==
                  limbs::IntegerFromDecimal(decimal, base));
        }
    }
}

TEST_CASE("integers go straight between two bases with the digits of the two legs") {
    for (int i = 0; i < 200; ++i) {
        const int from = draw.Int(2, 62);
        const int to = draw.Int(2, 62);
        const std::string digits = Shapes(from, draw.Int(1, 2500))[draw.Int(0, 4)];
        CAPTURE(from);
        CAPTURE(to);
        CAPTURE(digits);
        CHECK(fast::IntegerBetween(digits, from, to) ==
              limbs::IntegerFromDecimal(limbs::IntegerToDecimal(digits, from), to));
    }
}

TEST_CASE("fractions to decimal: the product and its correction give the sum's digits") {
    // Lengths at the steps of the limb count M, every base.
    for (int base = 2; base <= 62; ++base) {
        if (base == 10) continue;
        for (int length : {1, 2, 10, 11, 12, 50, 51, 100, 101, 300, 301, 600, 601, 1200}) {
            if (length > 300 && base % 5 != 2) continue;  // the long ones on a spread of bases
            for (const std::string& digits : Shapes(base, length)) {
                CAPTURE(base);
                CAPTURE(digits);
                CHECK(fast::FractionToDecimal(digits, base) ==
                      limbs::FractionToDecimal(digits, base));
            }
        }
    }
    CHECK(fast::FractionToDecimal("", 7) == std::string());
    CHECK(fast::FractionToDecimal("0000", 7) == std::string());
}

TEST_CASE("fractions from decimal: the same digits and the same early end") {
    // Fractions that end within the budget (every base has some: halves, fifths, tenths) and
    // ones that do not, at the steps of the budget N.
    const std::vector<std::string> ending = {"5",  "25", "75",  "0625", "2",
                                             "04", "0",  "000", "5000", "96"};
    for (int base = 2; base <= 62; ++base) {
        if (base == 10) continue;
        for (const std::string& digits : ending) {
            CAPTURE(base);
            CAPTURE(digits);
            CHECK(fast::FractionFromDecimal(digits, base) ==
                  limbs::FractionFromDecimal(digits, base));
        }
        for (int length : {1, 5, 6, 50, 51, 100, 101, 300, 301, 600, 601, 1200}) {
            if (length > 300 && base % 5 != 3) continue;
            for (const std::string& digits : Shapes(10, length)) {
                CAPTURE(base);
                CAPTURE(digits);
                CHECK(fast::FractionFromDecimal(digits, base) ==
                      limbs::FractionFromDecimal(digits, base));
            }
        }
    }
}

TEST_CASE("whole conversions are the same on either path") {
    // The text around the digits (points, zero parts, spaces, grouping, the direct integer
    // change between two bases) must not depend on the routines either.
    const std::vector<std::string> forms = {"{}",  "{}.{}", ".{}", "0.{}", "00.{}",
                                            "{}.", "0",     "00",  " {} ", "{}.0"};
    for (int i = 0; i < 400; ++i) {
        const int from = draw.Int(2, 62);
        int to = draw.Int(2, 62);
        if (to == from) to = from == 10 ? 7 : 10;
        std::string text = forms[draw.Int(0, static_cast<int>(forms.size()) - 1)];
        for (std::size_t at; (at = text.find("{}")) != std::string::npos;) {
            text.replace(at, 2, Shapes(from, draw.Int(1, 120))[draw.Int(0, 4)]);
        }
        const bool grouped = draw.Int(0, 1) == 1;
        CAPTURE(from);
        CAPTURE(to);
        CAPTURE(text);
        std::string byLimbs;
        {
            const paths::ScopedChoice choice(paths::Choice::kLimbRoutines);
            byLimbs = quorvan::ConvertNumber(text, from, to, grouped);
        }
        const paths::ScopedChoice choice(paths::Choice::kFastRoutines);
        CHECK(quorvan::ConvertNumber(text, from, to, grouped) == byLimbs);
    }
}
