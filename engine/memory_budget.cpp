// The memory of a conversion, estimated before it starts
// ======================================================
//
// A conversion runs in phases, one routine at a time, and its peak is that of its costliest
// phase: the routine's working memory plus the texts alive meanwhile. A base change to decimal
// converts the integer part, then the fraction with the integer's digits alive; a change from
// decimal likewise on the decimal text; a change between two other bases does both, with the
// decimal text between them (an integer alone goes straight across). A grouped result is copied
// once more at the end.
//
// The routines' working memory has two parts, and the estimate has a term for each:
// - the limbs of the values a routine holds at once (the number, its converted parts, the
//   powers of the radix change, a product's operands and result): in proportion to the bits of
//   the value it works on;
// - the transforms of its longest product: a power of two of points (two limbs a point), so they
//   grow in steps, and a number just past a power of two takes twice the transforms of one just
//   below it. The longest product is about the whole value in the radix of its result.
// A radix change to decimal first converts a fraction's sum, the product of the digits and a
// power of ten; one from decimal multiplies the fraction by a power of the target base and
// converts the kept part, with the product still held. A binary number is read and written as
// bit fields and holds fewer limbs at once.
//
// The rates come from whole quorvan-convert processes (bench/memory_peaks.py measures them into
// tests/data/memory_peaks.tsv; tests/memory_budget_test.cpp holds the estimate to it): every
// measured peak lies at or below the estimate. Which product is the longest, and how full its
// transform, varies from one length to the next in ways that this model follows only in part: the
// peak per bit of one pair wanders by up to a third between lengths a tenth apart. So the estimate
// lies well above some peaks (more for numbers short of the lengths checked, where fixed parts
// dominate), and between the table's lengths it can lie below a peak (a conversion that then runs
// out of memory is reported when an allocation fails, as without the estimate).
//
// Address space is resident memory and a little more: a long block is laid out on a 2 MB
// boundary and not every page of a transform's buffer is touched; every thread of the pool
// brings its stack.

#include "engine/memory_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bignum/big_natural.h"
#include "bignum/parallel.h"
#include "engine/conversion_paths.h"
#include "engine/limb_routines.h"

namespace quorvan::memory {
namespace {

MemoryProbe g_probe = nullptr;
BeforeConversion g_beforeConversion = nullptr;
AfterConversion g_afterConversion = nullptr;

// Texts shorter than this convert in a few megabytes and on one thread: the system is not asked.
constexpr std::size_t kCheckedLength = std::size_t{1} << 18;

constexpr double kMegabyte = 1 << 20;
// Bytes held a bit of the value that a radix change works on (its limbs, parts and powers).
constexpr double kConversionBytesPerBit = 9.0 / 8;
// A transform point: a value under each of two primes, 8 bytes each.
constexpr double kTransformBytesPerPoint = 16;
// Bytes a bit of a product's operands, besides its transforms.
constexpr double kProductBytesPerBit = 1.0 / 8;
// Bytes a bit of the product and the kept part that a fraction from decimal holds while the kept
// part changes radix.
constexpr double kHeldBytesPerBit = 2.0 / 8;
// A binary source (base 2, read as bit fields) holds half the limbs, a binary result four fifths.
// Binary limbs fill their pages: where either side is binary, more of the address space is
// resident than for other radices (kGapsShare), and the resident estimate is raised by
// kBinaryResident.
constexpr double kBinarySourceShare = 0.5;
constexpr double kBinaryResultShare = 0.8;
constexpr double kBinaryResident = 1.2;
// What a conversion holds whatever its length: tables, and from 2^18 bits on the heap that
// quorvan-convert prepares for it (cli/process_memory.cpp), a huge page at least; in address space
// up to 6 MB, as it starts at the next huge page boundary after the heap's end. Below 2^18 bits,
// a few bytes a bit.
constexpr double kFixedBytes = 2 * kMegabyte;
constexpr double kFixedAddressSpace = 6 * kMegabyte;
constexpr double kPreparedBits = 1 << 18;
constexpr double kFixedBytesPerBit = 4;
// The largest ratio of a measured peak to the model above: the estimate is raised by it, so that
// it lies at or above every one.
constexpr double kMargin = 1.21;
// Address space beyond the memory touched: the gaps before long blocks, some dozen of them at
// most, a share of the memory they hold.
constexpr double kGapsShare = 0.25;
constexpr double kMaxGapBytes = 32 * kMegabyte;
// What a started worker adds besides its stack: its share of the heap's and the system's books.
constexpr double kWorkerBytes = 64 << 10;

double Log2(int base) { return std::log2(static_cast<double>(base)); }

// Bits a limb of `base`'s radix holds.
double RadixBits(int base) { return big::Radix::For(base).digits() * Log2(base); }

// Bytes of the transforms of a product of `bits` bits in limbs of `radixBits` bits.
double TransformBytes(double bits, double radixBits) {
    const double points = std::max(1.0, bits / (2 * radixBits));
    return kTransformBytesPerPoint * std::exp2(std::ceil(std::log2(points)));
}

// Working memory of a value of `bits` bits changing from radix `from` to radix `to`.
double RadixChange(double bits, int from, int to) {
    if (bits <= 0) return 0;
    double share = 1;
    if (from == 2) share *= kBinarySourceShare;
    if (to == 2) share *= kBinaryResultShare;
    return share * kConversionBytesPerBit * bits + TransformBytes(bits, RadixBits(to));
}

// Working memory of a product of values of `a` and `b` bits in `base`'s radix.
double Product(double a, double b, int base) {
    return kProductBytesPerBit * (a + b) + TransformBytes(a + b, RadixBits(base));
}

// One leg of a base change: its phases' peak, and the text it leaves.
struct Leg {
    double peak = 0;
    double integerDigits = 0;  // of the result
    double fractionDigits = 0;
};

// The leg to decimal of a number with `integerDigits` and `fractionDigits` digits of `base`,
// `text` bytes of texts alive besides.
Leg ToDecimal(double integerDigits, double fractionDigits, int base, double text) {
    Leg leg;
    const double integerBits = integerDigits * Log2(base);
    leg.integerDigits = std::ceil(integerBits / Log2(10));
    leg.peak = text + RadixChange(integerBits, base, 10);
    if (fractionDigits > 0) {
        leg.fractionDigits = 5.0 * static_cast<double>(limbs::FracLimbCount(
                                       base, static_cast<std::int64_t>(fractionDigits)));
        const double digitBits = fractionDigits * Log2(base);
        const double placeBits = leg.fractionDigits * Log2(10);
        const double alive = text + leg.integerDigits;
        leg.peak = std::max({leg.peak, alive + Product(digitBits, placeBits, base),
                             alive + RadixChange(placeBits, base, 10) + leg.fractionDigits});
    }
    return leg;
}

// The leg from decimal to `base`, as ToDecimal.
Leg FromDecimal(double integerDigits, double fractionDigits, int base, double text) {
    Leg leg;
    const double integerBits = integerDigits * Log2(10);
    leg.integerDigits = std::ceil(integerBits / Log2(base));
    leg.peak = text + RadixChange(integerBits, 10, base);
    if (fractionDigits > 0) {
        leg.fractionDigits = static_cast<double>(
            limbs::FracDigitBudget(base, static_cast<std::int64_t>(fractionDigits)));
        const double fractionBits = fractionDigits * Log2(10);
        const double keptBits = leg.fractionDigits * Log2(base);
        const double alive = text + leg.integerDigits;
        const double held = kHeldBytesPerBit * (fractionBits + 2 * keptBits);
        leg.peak = std::max({leg.peak, alive + Product(fractionBits, keptBits, 10),
                             alive + held + RadixChange(keptBits, 10, base) + leg.fractionDigits});
    }
    return leg;
}

std::uint64_t Bytes(double bytes) {
    return bytes >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
}

}  // namespace

void SetMemoryProbe(MemoryProbe probe) { g_probe = probe; }

void SetBeforeConversion(BeforeConversion hook) { g_beforeConversion = hook; }

void SetAfterConversion(AfterConversion hook) { g_afterConversion = hook; }

ConversionEnd::~ConversionEnd() {
    if (g_afterConversion != nullptr) g_afterConversion();
}

NumberShape ShapeOf(std::string_view text) {
    // One pass that counts spaces and points together, and searches, which the library and the
    // compiler run in vector instructions: a long number's shape costs a small share of reading
    // it. The counts go by blocks of bytes, whose sums fit a byte each step.
    const auto digitsIn = [](std::string_view part) {
        std::uint64_t others = 0;
        constexpr std::size_t kBlock = 255;
        for (std::size_t start = 0; start < part.size(); start += kBlock) {
            const std::size_t end = std::min(part.size(), start + kBlock);
            std::uint8_t inBlock = 0;
            for (std::size_t i = start; i < end; ++i) {
                inBlock += static_cast<std::uint8_t>((part[i] == ' ') | (part[i] == '.'));
            }
            others += inBlock;
        }
        return static_cast<std::uint64_t>(part.size()) - others;
    };
    const std::size_t point = text.find('.');
    std::string_view integer = text.substr(0, point);
    const std::size_t first = integer.find_first_not_of("0 ");
    integer.remove_prefix(first == std::string_view::npos ? integer.size() : first);
    NumberShape shape;
    shape.integerDigits = digitsIn(integer);
    if (point != std::string_view::npos) shape.fractionDigits = digitsIn(text.substr(point + 1));
    return shape;
}

Need ConversionNeed(const NumberShape& shape, int from, int to, bool grouped,
                    std::size_t startedWorkers) {
    if (from == to) return {};
    const auto integer = static_cast<double>(shape.integerDigits);
    const auto fraction = static_cast<double>(shape.fractionDigits);
    // The source text is alive through the legs but where an integer goes straight across.
    const double source = fraction > 0 ? integer + fraction + 2 : 0;
    double peak = 0;
    double result = 0;
    if (fraction == 0 && (from == 10 || to == 10 ||
                          paths::ConvertsIntegerDirectly(static_cast<std::size_t>(integer)))) {
        const double bits = integer * Log2(from);
        peak = RadixChange(bits, from, to);
        result = bits / Log2(to) + 1;
    } else if (from == 10) {
        const Leg leg = FromDecimal(integer, fraction, to, source);
        peak = leg.peak;
        result = leg.integerDigits + leg.fractionDigits + 2;
    } else {
        const Leg first = ToDecimal(integer, fraction, from, source);
        peak = first.peak;
        result = first.integerDigits + first.fractionDigits + 2;
        if (to != 10) {
            const Leg second = FromDecimal(first.integerDigits, first.fractionDigits, to, result);
            peak = std::max(peak, second.peak);
            result = second.integerDigits + second.fractionDigits + 2;
        }
    }
    if (grouped) peak = std::max(peak, result * (2 + 1.0 / 3));  // the result and its copy
    const double bits = integer * Log2(from) + fraction * Log2(from);
    const bool prepared = bits >= kPreparedBits;
    const double fixed = prepared ? kFixedBytes : kFixedBytesPerBit * bits;
    const double fixedSpace = prepared ? kFixedAddressSpace : kFixedBytesPerBit * bits;
    const double workers = static_cast<double>(startedWorkers);
    const double work = kMargin * peak;
    const double memory = (from == 2 || to == 2 ? kBinaryResident : 1) * work + kMargin * fixed +
                          kWorkerBytes * workers;
    const double addressSpace =
        work + std::min(kGapsShare * work, kMaxGapBytes) + fixedSpace +
        (kWorkerBytes + static_cast<double>(parallel::kWorkerStackBytes)) * workers;
    return {Bytes(addressSpace), Bytes(memory)};
}

std::size_t PrepareConversion(std::string_view text, int from, int to, bool grouped) {
    // Whatever the probe says, a process has no more than its address space: where that is 32
    // bits (4 GB), it bounds every conversion, probe or not.
    constexpr std::uint64_t kAddressSpace = std::numeric_limits<std::size_t>::max();
    constexpr bool kAddressSpaceBounds = kAddressSpace < UINT64_MAX;
    std::size_t threads = parallel::ThreadsWanted();
    if (text.size() >= kCheckedLength && (g_probe != nullptr || kAddressSpaceBounds)) {
        Room room = g_probe != nullptr ? g_probe() : Room{};
        room.addressSpace = std::min(room.addressSpace, kAddressSpace);
        const NumberShape shape = ShapeOf(text);
        const auto fits = [&](const Need& need) {
            return need.addressSpace <= room.addressSpace && need.memory <= room.memory;
        };
        const std::size_t workers = parallel::PoolStarted() ? 0 : threads - 1;
        if (threads > 1 && !fits(ConversionNeed(shape, from, to, grouped, workers))) threads = 1;
        const Need need = ConversionNeed(shape, from, to, grouped, 0);
        if (threads == 1 && !fits(need)) {
            const bool spaceShort = need.addressSpace > room.addressSpace;
            throw NotEnoughMemory(spaceShort ? need.addressSpace : need.memory,
                                  spaceShort ? room.addressSpace : room.memory);
        }
    }
    if (g_beforeConversion != nullptr) g_beforeConversion(text.size(), from);
    return threads;
}

}  // namespace quorvan::memory
