// Differential tests against GMP: integers must be exact in every base pair, and the fractions
// must match their closed forms computed in exact big-integer arithmetic.

#include <gmpxx.h>

#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bignum/parallel.h"
#include "doctest.h"
#include "engine/converter.h"
#include "engine/digits.h"
#include "engine/fast_routines.h"
#include "engine/limb_routines.h"
#include "tests/random_digits.h"

using quorvan::DigitChar;
namespace limbs = quorvan::limbs;

namespace {

std::string Convert(const std::string& text, int from, int to) {
    return quorvan::ConvertNumber(text, from, to, false);
}

quorvan::test::RandomDigitTexts draw(20261215);

// Digits in the shapes that break carries and borrows: all top digits, a one and zeros,
// long runs of zeros inside, or plain random.
std::string InterestingDigits(int base, int length) {
    const char top = DigitChar(base - 1);
    switch (draw.Int(0, 4)) {
        case 0:
            return std::string(length, top);
        case 1:
            return "1" + std::string(length - 1, '0');
        case 2:
            return std::string(length / 2, top) + std::string(length - length / 2, '0');
        case 3:
            return std::string(draw.Int(0, 3), '0') + draw.Digits(base, length);
        default:
            return draw.Digits(base, length);
    }
}

int RandomBaseOtherThan(int other) {
    int base;
    do base = draw.Int(2, 62);
    while (base == other);
    return base;
}

// GMP writes capital letters for bases up to 36 only with a negative base.
std::string GmpDigits(const mpz_class& value, int base) {
    return value.get_str(base <= 36 ? -base : base);
}

mpz_class GmpValue(const std::string& digits, int base) {
    mpz_class value;
    if (!digits.empty()) value.set_str(digits, base);
    return value;
}

mpz_class Power(unsigned long base, unsigned long exponent) {
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), base, exponent);
    return result;
}

// The fraction to decimal in closed form: S = sum of d_j * floor(10^(5M) / b^j), written with
// 5M places and its trailing zeros removed.
std::string FractionToDecimalReference(const std::string& digits, int base) {
    const auto m = limbs::FracLimbCount(base, static_cast<std::int64_t>(digits.size()));
    mpz_class power = Power(10, 5 * m);
    mpz_class sum = 0;
    for (char c : digits) {
        power /= base;
        sum += quorvan::DigitValue(c) * power;
    }
    std::string text = sum == 0 ? "" : sum.get_str(10);
    text.insert(0, 5 * m - text.size(), '0');
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

// The fraction from decimal in closed form: floor(f * B^N / 10^len) as N digits; when nothing
// is dropped the expansion ended within the budget and its trailing zeros go (one digit stays).
std::string FractionFromDecimalReference(const std::string& digits, int base) {
    const auto budget = limbs::FracDigitBudget(base, static_cast<std::int64_t>(digits.size()));
    const mpz_class scaled = GmpValue(digits, 10) * Power(base, budget);
    const mpz_class unit = Power(10, digits.size());
    const mpz_class kept = scaled / unit;
    std::string text = kept == 0 ? "" : GmpDigits(kept, base);
    text.insert(0, budget - text.size(), '0');
    if (scaled % unit == 0) {
        while (text.size() > 1 && text.back() == '0') text.pop_back();
    }
    return text;
}

std::string WithoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

TEST_CASE("integers agree with GMP in random base pairs") {
    for (int i = 0; i < 1500; ++i) {
        const int from = draw.Int(2, 62);
        const int to = RandomBaseOtherThan(from);
        const int length = i % 10 == 0 ? draw.Int(1000, 4000) : draw.Int(1, 300);
        const std::string digits = InterestingDigits(from, length);
        CAPTURE(from);
        CAPTURE(to);
        CAPTURE(digits);
        CHECK(Convert(digits, from, to) == GmpDigits(GmpValue(digits, from), to));
    }
}

TEST_CASE("integers agree with GMP around every limb boundary") {
    // Lengths around multiples of the digits per limb of every base, through decimal both ways.
    for (int base = 2; base <= 62; ++base) {
        if (base == 10) continue;
        for (int length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 29, 30, 31, 44, 45, 46, 60}) {
            for (const std::string& digits :
                 {std::string(length, DigitChar(base - 1)), InterestingDigits(base, length)}) {
                CAPTURE(base);
                CAPTURE(digits);
                const std::string decimal = GmpDigits(GmpValue(digits, base), 10);
                CHECK(Convert(digits, base, 10) == decimal);
                CHECK(Convert(decimal, 10, base) == WithoutLeadingZeros(digits));
            }
        }
    }
}

TEST_CASE("fractions to decimal agree with the closed form") {
    for (int base = 2; base <= 62; ++base) {
        if (base == 10) continue;
        for (int length : {1, 9, 10, 11, 12, 49, 50, 51, 100, 101, 299, 300, 301, 600, 601}) {
            if (length > 100 && base % 4 != 1) continue;  // the long lengths on a spread of bases
            const std::string digits = InterestingDigits(base, length);
            CAPTURE(base);
            CAPTURE(digits);
            CHECK(limbs::FractionToDecimal(digits, base) ==
                  FractionToDecimalReference(digits, base));
        }
    }
}

TEST_CASE("fractions from decimal agree with the closed form") {
    for (int base = 2; base <= 62; ++base) {
        if (base == 10) continue;
        for (int length : {1, 2, 5, 6, 10, 50, 51, 100, 101, 300, 301, 600, 601, 1370}) {
            if (length > 100 && base % 4 != 2) continue;
            for (const std::string& digits :
                 {InterestingDigits(10, length), draw.Digits(10, length - 1) + "5"}) {
                CAPTURE(base);
                CAPTURE(digits);
                CHECK(limbs::FractionFromDecimal(digits, base) ==
                      FractionFromDecimalReference(digits, base));
            }
        }
    }
}

TEST_CASE("long integers agree with GMP on the fast routines") {
    // 10^4 to 10^5 digits: well above the length where the fast routines take over, with the
    // benchmark's pairs (62 -> 7 goes straight, without the decimal text), long runs of one
    // digit for the carries, and 62 -> 16, where the power of two in 62^3 becomes a shift.
    const std::vector<std::pair<int, int>> pairs = {{62, 10}, {10, 62}, {2, 10}, {10, 2}, {7, 10},
                                                    {10, 7},  {62, 7},  {3, 36}, {62, 16}};
    for (const auto& [from, to] : pairs) {
        for (int length : {10000, 33333, 100000}) {
            const std::string digits =
                length == 100000 ? draw.Digits(from, length) : InterestingDigits(from, length);
            CAPTURE(from);
            CAPTURE(to);
            CAPTURE(length);
            CHECK(Convert(digits, from, to) == GmpDigits(GmpValue(digits, from), to));
        }
    }
    for (const std::string& digits : {std::string(20000, '9'), "1" + std::string(20000, '0')}) {
        CHECK(Convert(digits, 10, 62) == GmpDigits(GmpValue(digits, 10), 62));
    }
    CHECK(Convert(std::string(30000, 'z'), 62, 10) ==
          GmpDigits(GmpValue(std::string(30000, 'z'), 62), 10));
}

TEST_CASE("long fractions agree with the closed forms on the fast routines") {
    for (const int base : {2, 3, 7, 16, 36, 62}) {
        for (const int length : {2000, 5000}) {
            const std::string digits = InterestingDigits(base, length);
            CAPTURE(base);
            CAPTURE(digits.substr(0, 20));
            CHECK(quorvan::fast::FractionToDecimal(digits, base) ==
                  FractionToDecimalReference(digits, base));
            const std::string decimal = InterestingDigits(10, length);
            CHECK(quorvan::fast::FractionFromDecimal(decimal, base) ==
                  FractionFromDecimalReference(decimal, base));
        }
    }
}

TEST_CASE("numbers long enough for the pool's threads agree with GMP and with one thread") {
    // Past 2^20 bits the fast routines share their work out (with more than one processor): the
    // levels' full parts at once, the long transforms' stages and runs.
    for (const auto& [from, to, length] : std::vector<std::tuple<int, int, int>>{
             {10, 2, 330000}, {62, 10, 180000}, {2, 10, 1100000}, {10, 7, 330000}}) {
        const std::string digits = draw.Digits(from, length);
        CAPTURE(from);
        CAPTURE(to);
        CHECK(Convert(digits, from, to) == GmpDigits(GmpValue(digits, from), to));
    }
    const std::string decimal = draw.Digits(10, 330000);
    CHECK(quorvan::fast::FractionFromDecimal(decimal, 62) ==
          FractionFromDecimalReference(decimal, 62));
    const std::string binary = draw.Digits(2, 1100000);
    const std::string shared = quorvan::fast::FractionToDecimal(binary, 2);
    const quorvan::parallel::OneThread alone(true);
    CHECK(shared == quorvan::fast::FractionToDecimal(binary, 2));
}
