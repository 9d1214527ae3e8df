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
// zeros removed. With D the digits read as an integer and r_i the base-b digits of W,
// W = b^j floor(W / b^j) + (W mod b^j) gives D * W = b^len * S + T, where
//     T = sum over e < len of P_e * b^e,   P_e = sum over i <= e of r_i * d_(i + len - e).
// So S = Q - floor(T / b^len), Q the quotient of D * W by b^len: one product, whose low len
// base-b digits are dropped, less a small correction. Only the top K columns of T decide that
// correction: the columns below them add less than c = (b - 1) len units of b^(len - K) (each
// P_e is below (e + 1)(b - 1)^2), so with b^K >= c, T lies in a window of width at most b^len
// above T_high * b^(len - K), T_high = sum over the top K columns of P_e b^(e - len + K). In such
// a window only one value is congruent to D * W modulo b^len, and with T_high = a b^K + c0 that
// value gives floor(T / b^len) = a, plus one when the base-b digits len - K .. len - 1 of D * W,
// read as a number, are below c0. The K columns are K dot products of the digits against W's
// low digits (K is some 5 to 30): linear, with no transform of the digit sequences. S then goes
// to decimal like an integer, padded to 5M places; it has at most 5M digits (S < W), which is
// checked.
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
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bignum/big_natural.h"
#include "bignum/ntt.h"
#include "bignum/parallel.h"
#include "bignum/radix_conversion.h"
#include "bignum/sizes.h"
#include "engine/digits.h"
#include "engine/limb_routines.h"

namespace quorvan::fast {
namespace {

using big::Limbs;
using big::Radix;
using U64 = std::uint64_t;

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

// Eight binary digits at p, the first the most significant, as a byte: read at once, each
// digit's low bit gathered to its place by one multiply. False when one of them is not '0' or
// '1'; the caller then reads them one by one.
bool EightBinaryDigits(const char* p, std::uint32_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    U64 x;
    std::memcpy(&x, p, 8);  // the first digit in the lowest byte
    if ((x & 0xFEFEFEFEFEFEFEFE) != 0x3030303030303030) return false;
    value = static_cast<std::uint32_t>(((x & 0x0101010101010101) * 0x8040201008040201) >> 56);
    return true;
#else
    (void)p;
    (void)value;
    return false;
#endif
}

// Limbs first to last - 1 of digit text (most significant first) into limbs[first..last - 1].
void ReadLimbs(std::string_view digits, std::size_t first, std::size_t last, std::size_t k,
               std::uint32_t base, int bits, const std::array<std::uint8_t, 256>& values,
               std::uint32_t* limbs) {
    if (first == last) return;
    std::size_t end = digits.size() - first * k;
    for (std::size_t j = first; j < last; ++j) {
        std::uint32_t& limb = limbs[j];
        const std::size_t start = end >= k ? end - k : 0;
        std::uint32_t value = 0;
        std::size_t from = start;
        if (bits == 1) {  // binary: eight digits at a time while eight are left
            std::uint32_t eight = 0;
            while (end - from >= 8 && EightBinaryDigits(digits.data() + from, eight)) {
                value = (value << 8) | eight;
                from += 8;
            }
        }
        if (bits > 0) {  // a power of two: digits are bit fields
            for (std::size_t i = from; i < end; ++i) {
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
}

// Limbs of a text from which it is read and written in blocks on the pool's threads.
constexpr std::size_t kSharedTextLimbs = std::size_t{1} << 17;

// run(begin, end) over the limbs below `count`: in blocks on the pool's threads for a long text.
template <class Run>
void OverLimbs(std::size_t count, const Run& run) {
    const std::size_t threads = parallel::Threads();
    if (count < kSharedTextLimbs || threads == 1) {
        run(std::size_t{0}, count);
        return;
    }
    const std::size_t blocks = 4 * threads;
    const std::size_t block = (count + blocks - 1) / blocks;
    parallel::ForEach(blocks, [&](std::size_t b) {
        run(std::min(count, b * block), std::min(count, (b + 1) * block));
    });
}

// Digit text, most significant first, as limbs of `radix`.
Limbs DigitsToLimbs(std::string_view digits, const Radix& radix) {
    // Leading zeros are worth nothing and would take limbs until Normalise drops them.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    const auto values = DigitValues(radix.base());
    const std::size_t k = radix.digits();
    const std::uint32_t base = radix.base();
    const int bits = BitsOfPowerOfTwo(radix.base());
    Limbs limbs(digits.size() / k + (digits.size() % k != 0 ? 1 : 0));
    OverLimbs(limbs.size(), [&](std::size_t first, std::size_t last) {
        ReadLimbs(digits, first, last, k, base, bits, values, limbs.data());
    });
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
    const std::size_t digits = limbs.empty() ? 0 : CheckedSize(limbs.size() - 1, k, topDigits);
    std::string text(std::max(digits, width), '0');
    char* const begin = text.data();
    char* const last = begin + text.size();
    OverLimbs(limbs.size(), [&](std::size_t first, std::size_t stop) {
        if (first == stop) return;
        char* end = last - first * k;
        std::size_t i = first;
        if (radix.base() == 2 && k <= 24) {
            // Whole bytes from the table, 24 digits for a limb of 21: the three in front belong
            // to the next limb, which writes them again. The limbs with fewer than 24 digits in
            // front of their end, the top one among them, and the last of a block (whose next
            // limb another thread may have written) take the exact path below.
            for (; i + 1 < stop && end - begin >= 24; ++i, end -= k) {
                U64 x = limbs[i];
                for (char* block = end - 8; block >= end - 24; block -= 8, x >>= 8) {
                    std::memcpy(block, kByteDigits.digits[x & 0xFF], 8);
                }
            }
        }
        for (; i < stop; ++i, end -= k) {
            WriteLimb(limbs[i], i + 1 < limbs.size() ? k : topDigits, radix.base(), end);
        }
    });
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

// The `count` base-b digits of a from position `first` on (least significant first), read as a
// number: digit first + t weighs b^t.
U64 DigitsAt(const Limbs& a, const Radix& radix, std::size_t first, std::size_t count) {
    const std::size_t k = static_cast<std::size_t>(radix.digits());
    U64 value = 0;
    for (std::size_t t = count; t-- > 0;) {
        const std::size_t at = first + t;
        std::uint32_t limb = at / k < a.size() ? a[at / k] : 0;
        for (std::size_t j = at % k; j > 0; --j) limb /= static_cast<std::uint32_t>(radix.base());
        value = value * static_cast<U64>(radix.base()) +
                limb % static_cast<std::uint32_t>(radix.base());
    }
    return value;
}

// The columns of T that decide floor(T / b^len): the least K with b^K >= (b - 1) len, at most len.
std::size_t DecidingColumns(int base, std::size_t len, U64& power) {
    const U64 bound = static_cast<U64>(base - 1) * len;
    std::size_t columns = 1;
    power = static_cast<U64>(base);
    while (power < bound && columns < len) {
        power *= static_cast<U64>(base);
        ++columns;
    }
    return columns;
}

// T_high = sum over s = 1..K of P(s) b^(K - s), P(s) = sum over i <= len - s of r_i d_(i + s),
// with r_i the low base-b digits of w and d_j the digit values of `digits` (d_1 first).
unsigned __int128 TopColumns(std::string_view digits, const Limbs& w, const Radix& radix,
                             std::size_t columns) {
    const std::size_t len = digits.size();
    std::vector<std::uint8_t> d(len);
    const auto values = DigitValues(radix.base());
    for (std::size_t j = 0; j < len; ++j) d[j] = values[static_cast<unsigned char>(digits[j])];
    std::vector<std::uint8_t> r(len, 0);
    const std::uint32_t base = static_cast<std::uint32_t>(radix.base());
    for (std::size_t i = 0, at = 0; i < w.size() && at < len; ++i) {
        std::uint32_t x = w[i];
        for (int j = 0; j < radix.digits() && at < len; ++j, ++at) {
            r[at] = static_cast<std::uint8_t>(x % base);
            x /= base;
        }
    }
    // Products of two digits are below 2^12: blocks of 2^16 sum in 32 bits, which vectorises.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    unsigned __int128 high = 0;
    for (std::size_t s = 1; s <= columns; ++s) {
        const std::uint8_t* shifted = d.data() + s - 1;  // d_(i + s) is d[i + s - 1]
        U64 column = 0;
        const std::size_t terms = len - s + 1;
        for (std::size_t start = 0; start < terms; start += kBlock) {
            const std::size_t end = std::min(terms, start + kBlock);
            std::uint32_t block = 0;
            for (std::size_t i = start; i < end; ++i) {
                block += static_cast<std::uint32_t>(r[i]) * shifted[i];
            }
            column += block;
        }
        high = high * base + column;
    }
    return high;
}

// a -= v for a small v; a must not be below v.
void SubtractSmall(Limbs& a, unsigned __int128 v, const Radix& radix) {
    Limbs small;
    for (; v > 0; v /= radix.value())
        small.push_back(static_cast<std::uint32_t>(v % radix.value()));
    if (!big::Subtract(a, small, radix)) throw std::logic_error("fraction sum below zero");
}

void RemoveTrailingZeros(std::string& text, std::size_t keep) {
    while (text.size() > keep && text.back() == '0') text.pop_back();
}

// Whether `digits` digits of `base` are too few to gain from the pool's threads (parallel.h): in
// a fresh process, starting them and their fresh pages cost more than they save below some
// 10^6 bits (3 10^5 decimal digits), measured on whole processes of quorvan-convert.
bool Short(std::size_t digits, int base) {
    constexpr double kThreadedBits = 1 << 20;
    return static_cast<double>(digits) * std::log2(static_cast<double>(base)) < kThreadedBits;
}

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

std::size_t ThreadsFor(std::size_t digits, int base) {
    return Short(digits, base) ? 1 : parallel::Threads();
}

std::string IntegerBetween(std::string_view digits, int from, int to) {
    const parallel::OneThread alone(Short(digits.size(), from));
    const Radix source = Radix::For(from);
    return ConvertLimbs(DigitsToLimbs(digits, source), source, to, 1);
}

std::string IntegerBetween(std::string&& digits, int from, int to, std::size_t minDigits) {
    const parallel::OneThread alone(Short(digits.size(), from));
    const Radix source = Radix::For(from);
    Limbs limbs = DigitsToLimbs(digits, source);
    std::string().swap(digits);
    return ConvertLimbs(std::move(limbs), source, to, minDigits);
}

std::string IntegerToDecimal(std::string_view digits, int base) {
    const parallel::OneThread alone(Short(digits.size(), base));
    const Radix source = Radix::For(base);
    return ConvertLimbs(DigitsToLimbs(digits, source), source, 10, 0);
}

std::string IntegerFromDecimal(std::string_view decimal, int base) {
    return IntegerBetween(decimal, 10, base);
}

std::string FractionToDecimal(std::string_view digits, int base) {
    const parallel::OneThread alone(Short(digits.size(), base));
    const std::size_t len = digits.size();
    if (len == 0) return std::string();
    const std::size_t places = CheckedSize(
        static_cast<U64>(limbs::FracLimbCount(base, static_cast<std::int64_t>(len))), 5);
    const Radix radix = Radix::For(base);
    Limbs sum;
    {
        const big::ScratchScope scratch;
        const Limbs w = big::Power(10, places, radix);
        U64 columnsPower = 0;  // b^K
        const std::size_t columns = DecidingColumns(base, len, columnsPower);
        const unsigned __int128 tHigh = TopColumns(digits, w, radix, columns);
        const Limbs product = big::Multiply(DigitsToLimbs(digits, radix), w, radix);
        const U64 lowDigits = DigitsAt(product, radix, len - columns, columns);
        bool unused;
        sum = DropLowDigits(product, len, radix, unused);
        const U64 c0 = static_cast<U64>(tHigh % columnsPower);
        SubtractSmall(sum, tHigh / columnsPower + (lowDigits < c0 ? 1 : 0), radix);
    }
    std::string text = ConvertLimbs(std::move(sum), radix, 10, places);
    if (text.size() != places) throw std::logic_error("fraction sum beyond its places");
    RemoveTrailingZeros(text, 0);
    return text;
}

std::string FractionFromDecimal(std::string_view decimal, int base) {
    const parallel::OneThread alone(Short(decimal.size(), 10));
    const big::ScratchScope scratch;
    const std::size_t len = decimal.size();
    const std::size_t budget =
        CheckedSize(static_cast<U64>(limbs::FracDigitBudget(base, static_cast<std::int64_t>(len))));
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
