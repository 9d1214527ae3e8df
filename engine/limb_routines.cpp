// Radix conversion on five-digit decimal limbs
// =============================================
//
// Every conversion goes through base 10, so four routines do all the work. Each holds its big
// number in 32-bit signed limbs of base 100000; between steps every limb is 0..99999 and no
// intermediate value reaches 6,200,000 (99999 * 62 + 61), so plain 32-bit arithmetic suffices.
//
// Integer to decimal (Horner): integers are stored least significant limb first. For each source
// digit, limb 0 = limb 0 * base + digit, every other non-zero limb is multiplied by the base, and
// one carry pass normalises limbs 0..L-1. L = n / digits-per-limb is chosen so that base^(digits
// per limb) <= 100000: the value of n digits then always fits L + 1 limbs and the top limb never
// needs a carry of its own. Quadratic: n digits times L limbs.
//
// Integer from decimal (repeated division): the decimal text is packed five digits a limb; each
// pass divides the whole number by the target base and the remainder is the next digit, least
// significant first. Quadratic: result digits times limbs.
//
// Fraction to decimal (truncated fixed point): the value sum d_j * b^-j is added up with 5M
// decimal places, M chosen from the base and the fraction length (FracLimbCount). The power
// array starts at 1.0 and is divided by b once per digit with the remainder dropped, so after
// digit j it holds floor(10^(5M) / b^j) exactly; the sum of d_j times those truncated powers is
// the result. It is exact when every power ends within 5M places and otherwise a few units low
// in the last places (base-6 0.3 gives 0.4999999998) -- those digits are the required ones.
//
// Fraction from decimal (repeated multiplication): the decimal fraction is held exactly, most
// significant limb first; multiplying it by the target base yields the next digit as the carry
// out of limb 0. Production stops after the digit budget N (FracDigitBudget) or as soon as the
// remaining fraction is zero.
//
// M and N are computed in IEEE double precision exactly as the tables below prescribe (products
// of the nearest doubles, truncation toward zero): base 3 with 12 fraction digits gives
// 12 / 2.4000000000000004 = 4.999999999999999, so M is 5, not 6.
//
// The loops skip work that cannot change a digit (zero limbs above the top of an integer, zero
// limbs at the tail of a fraction); the digits are the same as with full passes.

#include "engine/limb_routines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bignum/sizes.h"
#include "engine/digits.h"

namespace quorvan::limbs {
namespace {

using Limb = std::int32_t;
constexpr Limb kLimbRadix = 100000;
constexpr int kLimbDigits = 5;

// Source digits that fit one limb: base ^ digits <= 100000.
int DigitsPerLimb(int base) {
    if (base == 2) return 15;
    if (base <= 4) return 8;
    if (base <= 9) return 5;
    if (base <= 16) return 4;
    if (base <= 35) return 3;
    return 2;
}

// Appends `limb` as exactly five decimal digits, leading zeros included.
void AppendFiveDigits(std::string& out, Limb limb) {
    char buf[kLimbDigits];
    for (int i = kLimbDigits - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + limb % 10);
        limb /= 10;
    }
    out.append(buf, kLimbDigits);
}

// The base divisor q0 of the fraction precision.
double BaseDivisor(int base) {
    if (base == 2) return 25;
    if (base == 3) return 24;
    if (base <= 7) return 22;
    if (base <= 10) return 20;  // base 10 never converts to decimal; it shares the row of 8 and 9
    if (base <= 16) return 6;
    if (base <= 36) return 4;
    return 2;
}

// The precision divisor q for fractions longer than 600 digits, by base alone.
double LongFractionDivisor(int base) {
    if (base <= 3) return 3.7;
    if (base <= 10) return 3.5;
    if (base <= 16) return 3.0;
    if (base <= 36) return 2.6;
    return 2.2;
}

// The base factor c0 of the digit budget.
double BudgetFactor(int base) {
    if (base == 2) return 3.4;
    if (base == 3) return 2.2;
    if (base <= 5) return 2.0;
    if (base <= 7) return 1.5;
    if (base <= 9) return 1.2;
    if (base == 11) return 1.1;
    return 1.0;
}

}  // namespace

std::int64_t FracLimbCount(int base, std::int64_t length) {
    double q;
    if (length <= 10) {
        q = 1.0;
    } else if (length <= 50) {
        q = BaseDivisor(base) * 0.1;
    } else if (length <= 100) {
        q = BaseDivisor(base) * (1.0 / 6.0);
    } else if (length <= 300) {
        q = BaseDivisor(base) * (2.0 / 11.0);
    } else if (length <= 600) {
        q = BaseDivisor(base) * 0.2;
    } else {
        q = LongFractionDivisor(base);
    }
    return static_cast<std::int64_t>(static_cast<double>(length) / q) + 1;
}

std::int64_t FracDigitBudget(int base, std::int64_t length) {
    double multiplier;
    if (length <= 50) {
        multiplier = 10;
    } else if (length <= 100) {
        multiplier = 8;
    } else if (length <= 300) {
        multiplier = 5;
    } else if (length <= 600) {
        multiplier = 2;
    } else {
        multiplier = 1;
    }
    const double c = BudgetFactor(base) * multiplier;
    return static_cast<std::int64_t>(static_cast<double>(length) * c);
}

std::string IntegerToDecimal(std::string_view digits, int base) {
    const std::size_t top = digits.size() / DigitsPerLimb(base);  // L: limbs 0..L
    std::vector<Limb> limb(top + 1, 0);
    std::size_t used = 0;  // highest limb that may be non-zero

    for (char c : digits) {
        limb[0] = limb[0] * base + DigitValueIn(c, base);
        for (std::size_t j = 1; j <= used; ++j) limb[j] *= base;
        for (std::size_t j = 0; j < top && j <= used; ++j) {
            if (limb[j] >= kLimbRadix) {
                limb[j + 1] += limb[j] / kLimbRadix;
                limb[j] %= kLimbRadix;
                if (j + 1 > used) used = j + 1;
            }
        }
    }

    std::size_t high = top + 1;
    while (high > 0 && limb[high - 1] == 0) --high;
    std::string out;
    if (high == 0) return out;  // zero, or no digits at all
    out.reserve(high * kLimbDigits);
    out += std::to_string(limb[high - 1]);
    for (std::size_t j = high - 1; j-- > 0;) AppendFiveDigits(out, limb[j]);
    return out;
}

std::string FractionToDecimal(std::string_view digits, int base) {
    const std::size_t m = CheckedSize(
        static_cast<std::uint64_t>(FracLimbCount(base, static_cast<std::int64_t>(digits.size()))));
    // Fixed point: limb 0 holds units, limbs 1..M hold five places each, most significant first.
    std::vector<Limb> power(m + 1, 0);
    std::vector<Limb> sum(m + 1, 0);
    power[0] = 1;
    std::size_t lead = 0;  // power limbs before this one are zero

    for (char c : digits) {
        Limb rest = 0;
        for (std::size_t k = lead; k <= m; ++k) {
            const Limb dividend = power[k] + rest * kLimbRadix;
            power[k] = dividend / base;
            rest = dividend % base;
        }
        while (lead <= m && power[lead] == 0) ++lead;

        const Limb d = DigitValueIn(c, base);
        if (d == 0) continue;
        for (std::size_t k = m; k >= 1 && k >= lead; --k) sum[k] += d * power[k];
        for (std::size_t k = m; k >= 1; --k) {
            if (sum[k] >= kLimbRadix) {
                sum[k - 1] += sum[k] / kLimbRadix;
                sum[k] %= kLimbRadix;
            }
        }
    }

    std::size_t last = m;  // T: the last non-zero place limb
    while (last >= 1 && sum[last] == 0) --last;
    std::string out;
    out.reserve(last * kLimbDigits);
    for (std::size_t k = 1; k <= last; ++k) AppendFiveDigits(out, sum[k]);
    while (!out.empty() && out.back() == '0') out.pop_back();
    return out;
}

std::string IntegerFromDecimal(std::string_view decimal, int base) {
    const std::size_t n = decimal.size();
    std::vector<Limb> limb(n / kLimbDigits + 1, 0);
    Limb weight = 1;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = decimal[n - 1 - k];
        const Limb v = (c >= '0' && c <= '9') ? c - '0' : 0;
        limb[k / kLimbDigits] += v * weight;
        weight = (k % kLimbDigits == kLimbDigits - 1) ? 1 : weight * 10;
    }

    std::size_t high = limb.size();  // limbs at and above `high` are zero
    while (high > 0 && limb[high - 1] == 0) --high;
    std::string out;
    do {
        Limb rest = 0;
        for (std::size_t j = high; j-- > 0;) {
            const Limb dividend = limb[j] + rest * kLimbRadix;
            limb[j] = dividend / base;
            rest = dividend % base;
        }
        out.push_back(DigitChar(rest));
        while (high > 0 && limb[high - 1] == 0) --high;
    } while (high > 0);
    std::reverse(out.begin(), out.end());
    return out;
}

std::string FractionFromDecimal(std::string_view decimal, int base) {
    const std::size_t len = decimal.size();
    // Fixed point, most significant limb first: limb 0 holds places 1 to 5.
    std::vector<Limb> limb(len / kLimbDigits + 1, 0);
    static constexpr Limb kPlaceWeight[kLimbDigits] = {10000, 1000, 100, 10, 1};
    for (std::size_t i = 0; i < len; ++i) {
        const char c = decimal[i];
        const Limb v = (c >= '0' && c <= '9') ? c - '0' : 0;
        limb[i / kLimbDigits] += v * kPlaceWeight[i % kLimbDigits];
    }

    const std::size_t budget = CheckedSize(
        static_cast<std::uint64_t>(FracDigitBudget(base, static_cast<std::int64_t>(len))));
    std::size_t end = limb.size();  // limbs at and after `end` are zero
    while (end > 0 && limb[end - 1] == 0) --end;
    std::string out;
    out.reserve(std::min<std::size_t>(budget, 1 << 20));
    while (out.size() < budget) {
        Limb carry = 0;
        for (std::size_t j = end; j-- > 0;) {
            const Limb value = limb[j] * base + carry;
            limb[j] = value % kLimbRadix;
            carry = value / kLimbRadix;
        }
        out.push_back(DigitChar(carry));
        while (end > 0 && limb[end - 1] == 0) --end;
        if (end == 0) break;
    }
    return out;
}

}  // namespace quorvan::limbs
