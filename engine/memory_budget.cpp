#include "engine/memory_budget.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/limb_routines.h"

namespace quorvan::memory {
namespace {

AvailableBytesProbe g_probe = nullptr;
BeforeConversion g_beforeConversion = nullptr;

// Texts shorter than this convert in a few megabytes: the system is not asked.
constexpr std::size_t kCheckedLength = std::size_t{1} << 20;

// Working memory of the fast routines per bit of the values they hold at once (operands,
// products, transforms, powers), beyond the texts: at most 1.25 where measured at 10^7 and
// 10^8 digits, with a margin. Plus what a conversion of any size keeps (scratch, tables).
constexpr double kBytesPerBit = 1.5;
constexpr double kFixedBytes = 64.0 * (1 << 20);

struct Digits {
    double integer = 0;   // integer digits after leading zeros
    double fraction = 0;  // digits after the point
};

Digits Count(std::string_view text) {
    Digits digits;
    bool leading = true;
    bool afterPoint = false;
    for (const char c : text) {
        if (c == ' ') continue;
        if (c == '.') {
            afterPoint = true;
        } else if (afterPoint) {
            ++digits.fraction;
        } else if (!leading || c != '0') {
            leading = false;
            ++digits.integer;
        }
    }
    return digits;
}

}  // namespace

void SetAvailableBytesProbe(AvailableBytesProbe probe) { g_probe = probe; }

void SetBeforeConversion(BeforeConversion hook) { g_beforeConversion = hook; }

void PrepareConversion(std::size_t length, int base) {
    if (g_beforeConversion != nullptr) g_beforeConversion(length, base);
}

std::uint64_t ConversionBytes(std::string_view text, int from, int to, bool grouped) {
    if (from == to) return 0;
    const Digits digits = Count(text);
    const double log2From = std::log2(from);
    const double log2To = std::log2(to);
    const double log2Ten = std::log2(10.0);
    const bool twoLegs = from != 10 && to != 10;

    // Texts: the number, a decimal text between two legs, the result and its grouped copy.
    double texts = static_cast<double>(text.size());
    double result = 0;
    double work = 0;  // bits held by the longest routine

    const double integerBits = digits.integer * log2From;
    if (twoLegs && digits.fraction > 0) texts += integerBits / log2Ten;
    result += integerBits / log2To + 1;
    work = integerBits;

    if (digits.fraction > 0) {
        double length = digits.fraction;
        if (from != 10) {
            const double places = 5.0 * static_cast<double>(limbs::FracLimbCount(
                                            from, static_cast<std::int64_t>(length)));
            work = std::max(work, places * log2Ten + length * log2From);
            length = places;
            if (twoLegs) texts += places;
        }
        if (to != 10) {
            const double budget =
                static_cast<double>(limbs::FracDigitBudget(to, static_cast<std::int64_t>(length)));
            work = std::max(work, length * log2Ten + budget * log2To);
            length = budget;
        }
        result += length + 1;
    }
    if (grouped) result *= 2 + 1.0 / 3;  // the plain result and its grouped copy
    const double bytes = texts + result + kBytesPerBit * work + kFixedBytes;
    return bytes >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
}

void CheckConversionFits(std::string_view text, int from, int to, bool grouped) {
    // Whatever the probe says, a process has no more than its address space: where that is 32
    // bits (4 GB), it bounds every conversion, probe or not.
    constexpr std::uint64_t kAddressSpace = std::numeric_limits<std::size_t>::max();
    constexpr bool kAddressSpaceBounds = kAddressSpace < UINT64_MAX;
    if (text.size() < kCheckedLength || (g_probe == nullptr && !kAddressSpaceBounds)) return;
    const std::uint64_t needed = ConversionBytes(text, from, to, grouped);
    const std::uint64_t available =
        g_probe == nullptr ? kAddressSpace : std::min(g_probe(), kAddressSpace);
    if (needed > available) throw NotEnoughMemory(needed, available);
}

}  // namespace quorvan::memory
