// The fast conversions: same digits as the limb routines, subquadratic
// ====================================================================
//
// Integers. The digit text is read into limbs of the source radix base^k (linear), converted to
// the target radix by divide and conquer (radix_conversion.cpp) and written out limb by limb,
// every limb but the top one with exactly k digits (linear). The text is written in place at its
// final length; power-of-two bases read and write digits as bit fields (base 2 eight digits a
// byte from a table), so 2 -> 10 and 10 -> 2 do one radix change and linear passes only. An
// integer changing between two bases other than 10 can go straight from one to the other: the
// value is the same.
//
// Fraction to decimal. The limb routine sums S = sum_j d_j * floor(W / b^j), W = 10^(5M), over
// the fraction digits d_1..d_len in base b; its digits are S written with 5M places, trailing
// zeros removed. With D the digits read as an integer and R = W mod b^len (base-b digits
// r_0..r_(len-1)), floor(W / b^j) = (W - (R mod b^j)) / b^j, which gives
//     S = (D * W - T) / b^len,   T = sum over e < len of P_e * b^e,
// where P_e are the coefficients of the polynomial product of (d_j at degree len - j) and
// (r_i at degree i): the terms with i < j, those that land below degree len. Everything is done
// in base-b radix arithmetic: W as a power, R as W's low digits, the P_e as one un-carried
// transform product of two digit sequences (each coefficient below len * 61^2), D * W as a
// product, and the division by b^len as dropping len base-b digits, which must all be zero: a
// free self-check. S then goes to decimal like an integer, padded to 5M places. The product of
// digit sequences holds one digit a point: for 10^6 digits its transforms (2^21 points, two
// primes) and their roots take most of the 140 MB such a conversion peaks at.
//
// Fraction from decimal. The limb routine produces the base-B expansion of the decimal fraction
// f / 10^len, digit by digit, up to the budget N, stopping early when the rest becomes zero.
// Its digits are floor(f * B^N / 10^len) written as N base-B digits; in decimal radix the
// division drops the last len digits. The expansion ends within N digits exactly when the
// dropped digits are all zero, and then the routine has not produced the trailing zeros of the
// N digits (its last digit is non-zero; a zero fraction gives the one digit 0).

#include "engine/fast_routines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/big_natural.h"
#include "engine/digits.h"
#include "engine/limb_routines.h"
#include "engine/ntt.h"
#include "engine/radix_conversion.h"

namespace quorvan::fast {
namespace {

using big::Limbs;
using big::Radix;
using U64 = std::uint64_t;

// Longer fractions could overflow the 64-bit sums that turn the product columns into T.
constexpr std::size_t kMaxFractionDigits = std::size_t{1} << 30;

constexpr char kDigitChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Digit values by byte in `base`, anything else read as 0 (as DigitValueIn does).
std::array<std::uint8_t, 256> DigitValues(int base) {
    std::array<std::uint8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = static_cast<std::uint8_t>(DigitValueIn(static_cast<char>(c), base));
    }
    return values;
}

// log2(base) when base is a power of two, else 0.
int BitsOfPowerOfTwo(int base) {
    if ((base & (base - 1)) != 0) return 0;
    int bits = 0;
    while ((1 << bits) < base) ++bits;
    return bits;
}

// Digit text, most significant first, as limbs of `radix`.
Limbs DigitsToLimbs(std::string_view digits, const Radix& radix) {
    const auto values = DigitValues(radix.base());
    const std::size_t k = radix.digits();
    const std::uint32_t base = radix.base();
    const int bits = BitsOfPowerOfTwo(radix.base());
    Limbs limbs((digits.size() + k - 1) / k);
    std::size_t end = digits.size();
    for (std::uint32_t& limb : limbs) {
        const std::size_t start = end >= k ? end - k : 0;
        std::uint32_t value = 0;
        if (bits > 0) {  // a power of two: digits are bit fields
            for (std::size_t i = start; i < end; ++i) {
                value = (value << bits) | values[static_cast<unsigned char>(digits[i])];
            }
        } else {
            for (std::size_t i = start; i < end; ++i) {
                value = value * base + values[static_cast<unsigned char>(digits[i])];
            }
        }
        limb = value;
        end = start;
    }
    big::Normalise(limbs);
    return limbs;
}

// The eight binary digits of every byte, most significant first.
struct ByteDigits {
    char digits[256][8];
    constexpr ByteDigits() : digits() {
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit)
                digits[byte][7 - bit] = ((byte >> bit) & 1) ? '1' : '0';
        }
    }
};
constexpr ByteDigits kByteDigits;

// Writes the `count` lowest digits of x, most significant first, ending just before `end`.
void WriteLimb(U64 x, std::size_t count, int base, char* end) {
    if (base == 2) {  // the longest texts: eight digits a byte from a table
        for (; count >= 8; count -= 8, x >>= 8) {
            end -= 8;
            std::memcpy(end, kByteDigits.digits[x & 0xFF], 8);
        }
        std::memcpy(end - count, kByteDigits.digits[x & 0xFF] + (8 - count), count);
        return;
    }
    if (const int bits = BitsOfPowerOfTwo(base); bits > 0) {  // digits are bit fields
        const U64 mask = static_cast<U64>(base - 1);
        for (std::size_t j = 0; j < count; ++j, x >>= bits) *--end = kDigitChars[x & mask];
        return;
    }
    // x / base as (x * magic) >> 40, exact for x below 2^21.
    const U64 b = static_cast<U64>(base);
    const U64 magic = ((U64{1} << 40) + b - 1) / b;
    for (std::size_t j = 0; j < count; ++j) {
        const U64 q = (x * magic) >> 40;
        *--end = kDigitChars[x - q * b];
        x = q;
    }
}

// Normalised limbs as digit text without leading zeros, padded with zeros to at least `width`
// digits. Written in place: no pass moves the text.
std::string LimbsToDigits(const Limbs& limbs, const Radix& radix, std::size_t width) {
    const std::size_t k = radix.digits();
    std::size_t topDigits = 0;
    if (!limbs.empty()) {
        for (std::uint32_t top = limbs.back(); top > 0; top /= radix.base()) ++topDigits;
    }
    const std::size_t digits = limbs.empty() ? 0 : (limbs.size() - 1) * k + topDigits;
    std::string text(std::max(digits, width), '0');
    char* end = text.data() + text.size();
    for (std::size_t i = 0; i < limbs.size(); ++i, end -= k) {
        WriteLimb(limbs[i], i + 1 < limbs.size() ? k : topDigits, radix.base(), end);
    }
    return text;
}

// a / base^count, where base^count is `count` digits of a's radix; `droppedZero` tells whether
// the dropped digits were all zero.
Limbs DropLowDigits(const Limbs& a, std::size_t count, const Radix& radix, bool& droppedZero) {
    const std::size_t whole = count / radix.digits();
    const int part = static_cast<int>(count % radix.digits());
    droppedZero = true;
    for (std::size_t i = 0; i < whole && i < a.size(); ++i) droppedZero &= a[i] == 0;
    Limbs result;
    if (whole >= a.size()) return result;
    if (part == 0) {
        result.assign(a.begin() + whole, a.end());
        return result;
    }
    const std::uint32_t low = Radix(radix.base(), part).value();
    const std::uint32_t lift = radix.value() / low;  // base^(digits - part)
    droppedZero &= a[whole] % low == 0;
    result.reserve(a.size() - whole);
    for (std::size_t i = whole; i < a.size(); ++i) {
        const std::uint32_t next = i + 1 < a.size() ? a[i + 1] % low : 0;
        result.push_back(a[i] / low + next * lift);
    }
    big::Normalise(result);
    return result;
}

// The first `count` base-b digits of a, least significant first, then zeros up to `length`.
void LowDigits(const Limbs& a, const Radix& radix, std::size_t count, std::size_t length,
               U64* digits) {
    std::fill(digits, digits + length, 0);
    const std::uint32_t base = radix.base();
    for (std::size_t i = 0, at = 0; i < a.size() && at < count; ++i) {
        std::uint32_t x = a[i];
        for (int j = 0; j < radix.digits() && at < count; ++j, ++at) {
            digits[at] = x % base;
            x /= base;
        }
    }
}

void RemoveTrailingZeros(std::string& text, std::size_t keep) {
    while (text.size() > keep && text.back() == '0') text.pop_back();
}

}  // namespace

namespace {

// Source limbs to digit text of `to`, at least `minDigits` long. The scratch is trimmed before
// the text is written: a long number's text and its transforms need not be held at once.
std::string ConvertLimbs(Limbs source, const Radix& from, int to, std::size_t minDigits) {
    const Radix target = Radix::For(to);
    Limbs converted;
    {
        const big::ScratchScope scratch;
        converted = big::ConvertRadix(source, from, target);
        Limbs().swap(source);
    }
    return LimbsToDigits(converted, target, minDigits);
}

}  // namespace

std::string IntegerBetween(std::string_view digits, int from, int to) {
    const Radix source = Radix::For(from);
    return ConvertLimbs(DigitsToLimbs(digits, source), source, to, 1);
}

std::string IntegerBetween(std::string&& digits, int from, int to, std::size_t minDigits) {
    const Radix source = Radix::For(from);
    Limbs limbs = DigitsToLimbs(digits, source);
    std::string().swap(digits);
    return ConvertLimbs(std::move(limbs), source, to, minDigits);
}

std::string IntegerToDecimal(std::string_view digits, int base) {
    const Radix source = Radix::For(base);
    return ConvertLimbs(DigitsToLimbs(digits, source), source, 10, 0);
}

std::string IntegerFromDecimal(std::string_view decimal, int base) {
    return IntegerBetween(decimal, 10, base);
}

std::optional<std::string> TryFractionToDecimal(std::string_view digits, int base) {
    const big::ScratchScope scratch;
    const std::size_t len = digits.size();
    if (len == 0) return std::string();
    if (len >= kMaxFractionDigits) return std::nullopt;
    const auto places =
        static_cast<std::size_t>(limbs::FracLimbCount(base, static_cast<std::int64_t>(len))) * 5;
    const Radix radix = Radix::For(base);
    const Limbs w = big::Power(10, places, radix);

    // The columns P_e of (digits at degree len - j) times (R's digits at degree i).
    // Each column sums fewer than 2^30 products of two digits: well within the transform's bound,
    // and below 2^64.
    const std::size_t length = ntt::TransformLength(2 * len - 1);
    ntt::Spectrum columns;
    columns.Resize(length);
    LowDigits(w, radix, len, length, columns.Values());
    {
        ntt::Spectrum reversed;
        reversed.Resize(length);
        U64* values = reversed.Values();
        const auto digitValues = DigitValues(base);
        for (std::size_t e = 0; e < len; ++e) {
            values[e] = digitValues[static_cast<unsigned char>(digits[len - 1 - e])];
        }
        std::fill(values + len, values + length, 0);
        columns.Forward();
        reversed.Forward();
        columns.MultiplyBy(reversed);
    }
    columns.ToCoefficients();

    // T = sum over e < len of P_e b^e, k columns to a limb.
    const std::size_t k = radix.digits();
    std::vector<U64> grouped((len + k - 1) / k, 0);
    for (std::size_t limb = 0; limb < grouped.size(); ++limb) {
        U64 sum = 0;
        for (std::size_t t = k; t-- > 0;) {
            const std::size_t e = limb * k + t;
            sum = sum * static_cast<U64>(base) + (e < len ? columns.CoefficientLow(e) : 0);
        }
        grouped[limb] = sum;
    }
    columns = ntt::Spectrum();
    const Limbs t = big::CarryColumns(grouped, grouped.size(), radix);

    Limbs scaled = big::Multiply(DigitsToLimbs(digits, radix), w, radix);
    if (!big::Subtract(scaled, t, radix)) return std::nullopt;
    bool droppedZero = false;
    const Limbs sum = DropLowDigits(scaled, len, radix, droppedZero);
    if (!droppedZero) return std::nullopt;

    const Radix decimal = Radix::For(10);
    std::string text = LimbsToDigits(big::ConvertRadix(sum, radix, decimal), decimal, places);
    if (text.size() != places) return std::nullopt;
    RemoveTrailingZeros(text, 0);
    return text;
}

std::string FractionToDecimal(std::string_view digits, int base) {
    if (std::optional<std::string> text = TryFractionToDecimal(digits, base)) return *text;
    return limbs::FractionToDecimal(digits, base);
}

std::string FractionFromDecimal(std::string_view decimal, int base) {
    const big::ScratchScope scratch;
    const std::size_t len = decimal.size();
    const auto budget =
        static_cast<std::size_t>(limbs::FracDigitBudget(base, static_cast<std::int64_t>(len)));
    if (len == 0 || budget == 0) return std::string();
    const Radix radix = Radix::For(10);
    const Limbs scaled =
        big::Multiply(DigitsToLimbs(decimal, radix),
                      big::Power(static_cast<std::uint32_t>(base), budget, radix), radix);
    bool ended = false;
    const Limbs kept = DropLowDigits(scaled, len, radix, ended);
    const Radix target = Radix::For(base);
    std::string text = LimbsToDigits(big::ConvertRadix(kept, radix, target), target, budget);
    if (ended) RemoveTrailingZeros(text, 1);
    return text;
}

}  // namespace quorvan::fast
