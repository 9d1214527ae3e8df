// Radix conversion by divide and conquer, multiplications only
// =============================================================
//
// A number of n source limbs (radix F = from^k) is wanted in radix T = to^m. Considered:
//
// - Horner in the target radix (t = t * F + limb for each limb): quadratic, and each step a
//   chain of divisions from limb to limb.
// - Division by powers of T in the source radix (the classic "get digits" direction): needs a
//   fast division, i.e. Newton reciprocals, and zero-padding of every low half.
// - Splitting the *source* in the target radix (used here): value = high * F^s + low, where low
//   is the s least significant source limbs and s = chunk * 2^i is the largest such
//   size below n. Both halves are converted recursively and joined by one product with the power
//   F^s, held in radix T, and one addition. Nothing is divided and nothing needs padding: the
//   parts are values, not digit strings. Cost O(M(n) log n) with M the transform product.
//
// When T is a power of two and F = 2^a * G is even (10^6 = 2^6 * 5^6 to binary), F^s is G^s
// shifted by a * s bits: the table holds the powers of G, a third smaller for decimal, and a
// linear shift replaces that part of every product.
//
// The power table holds F^(chunk * 2^i) in radix T, each the square of the one before,
// built per call up to the level the number needs. Every full split at level i multiplies by
// the same power, so each entry is a FixedFactor that keeps its transform; the squaring that
// makes the next entry reuses that transform too. Within a call a power is freed after its last
// product: the low part of the whole number, and of that low part and so on, is converted last,
// so along that chain each level is done with. Only a short number's powers (Karatsuba's
// products, or the shortest transforms; some 24 KB at most) are kept for the next calls, by pair
// and chunk.
//
// The basecase sums limb_k * F^k over a table of the powers F^k in radix T: products of 32-bit
// numbers added into 64-bit columns, which the compiler vectorises, and one carry pass at the
// end. That is cheap enough to replace the lowest transform levels: the chunk is about 127
// target limbs (smaller chunks are slower, larger ones no faster and their tables costlier).
// It is fitted to the pair of radices so that a product at every level, two numbers of the size
// of the power, just fits a power-of-two transform of two-limb points: with the power at level i
// about chunk * 2^i * log F / log T limbs, chunk * log F / log T <= 127 gives products of at most
// 128 * 2^i points. A chunk of 128 source limbs for 10^6 -> 62^3 would make every transform
// twice as long as needed. A number short enough for Karatsuba's products and the shortest
// transforms (up to some 4 10^4 digits) takes a chunk fitted to its length instead, between half
// that size and that size, so that all its splits are into halves (ChunkFor), which saves
// instructions at 2000 to 10^5 digits. docs/benchmarks.md has the measurements behind these
// choices.

#include "bignum/radix_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "bignum/parallel.h"

namespace quorvan::big {
namespace {

constexpr double kBasecaseTargetLimbs = 127;
constexpr std::size_t kMinBasecaseLimbs = 64;
constexpr std::size_t kMaxBasecaseLimbs = 160;
// Basecase tables kept for the next conversions: some 50 KB each.
constexpr std::size_t kKeptBasePowers = 8;
// The shortest power with which parts of a number are converted on the pool's threads: below it
// a step of the pool costs more than it saves.
constexpr std::size_t kMinSharedLimbs = 128;
// Longer powers' products share out their transforms instead (ntt::kParallelPoints).
constexpr std::size_t kMaxSharedLimbs = std::size_t{1} << 13;
// A part whose power is shorter than this, but not short enough for ConvertShared, converts its
// two halves at once on the pool's threads, and so on down (ConvertHalves): its products are
// too short to keep every thread busy on their own. Longer ones convert one half after the
// other, each product on every thread, and free the powers as they go.
constexpr std::size_t kMaxHalvesLimbs = std::size_t{1} << 19;
// A level of ConvertShared with this many products keeps its power's transform for them.
constexpr std::size_t kKeptTransformJoins = 4;
// ConvertShared's smallest parts lie that many levels below its part: at most
// 2^(kSharedLevels + 1) of them, some for every thread.
constexpr std::size_t kSharedLevels = 3;
// The shortest transform that the whole number's product makes the level below drop.
constexpr std::size_t kDroppedTransformBytes = std::size_t{32} << 20;

// The power of two in the source radix F that a power-of-two target radix can take as a shift:
// F = 2^bits * odd. Zero when the target radix is not a power of two.
int ShiftableBits(const Radix& from, const Radix& to) {
    if ((to.value() & (to.value() - 1)) != 0) return 0;
    int bits = 0;
    while (((from.value() >> bits) & 1) == 0) ++bits;
    return bits;
}

// from^k in radix `to` for k < count, the basecase's rows. A power that ends in zero limbs (10^k
// in radix 2^21 ends in some 6k/21 of them) is held without them: row k holds the limbs from
// offsets[k] on. Rows 4j to 4j + 3, which the basecase adds at once, share the offset of row 4j.
struct BaseTable {
    std::vector<Limbs> rows;
    std::vector<std::size_t> offsets;
};

struct KeptTable {
    std::uint32_t from;
    std::uint32_t to;
    std::shared_ptr<const BaseTable> powers;
};

// The divide and conquer's powers of a short number (values only, level by level), kept like the
// basecase tables: squaring them anew is a visible part of a short conversion.
struct KeptPowers {
    std::uint32_t from;
    std::uint32_t to;
    std::size_t chunk;
    std::shared_ptr<const std::vector<Limbs>> values;

    bool Of(const Radix& f, const Radix& t, std::size_t c) const {
        return from == f.value() && to == t.value() && chunk == c;
    }
};

struct KeptTables {
    std::mutex mutex;
    std::deque<KeptTable> tables;
    std::deque<KeptPowers> powers;
};

KeptTables& Kept() {
    static KeptTables kept;
    return kept;
}

// The basecase's table for k < count. The last few pairs' tables are kept (making one is a
// visible part of a short conversion), and shared by threads.
std::shared_ptr<const BaseTable> BasePowers(const Radix& from, const Radix& to, std::size_t count) {
    std::mutex& mutex = Kept().mutex;
    std::deque<KeptTable>& kept = Kept().tables;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const KeptTable& table : kept) {
            if (table.from == from.value() && table.to == to.value() &&
                table.powers->rows.size() >= count) {
                return table.powers;
            }
        }
    }
    auto powers = std::make_shared<BaseTable>();
    powers->rows.reserve(count);
    powers->offsets.reserve(count);
    Limbs power{1};
    std::size_t offset = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) MultiplyAdd(power, from.value(), 0, to);
        if (k % 4 == 0) {
            while (power[offset] == 0) ++offset;
        }
        powers->rows.emplace_back(power.begin() + static_cast<std::ptrdiff_t>(offset), power.end());
        powers->offsets.push_back(offset);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    kept.push_front({from.value(), to.value(), powers});
    if (kept.size() > kKeptBasePowers) kept.pop_back();
    return powers;
}

// Target limbs of a number whose splits are all into halves (ChunkFor): its products are
// Karatsuba's (the scalar transform starts at 1536 limbs a factor, and the top product's factors
// are about half the number each) or the shortest transforms, where an even split gains more
// than a product that just fits its transform (with twice this bound some lengths are slower).
constexpr double kBalancedTargetLimbs = 6144;

double TargetLimbs(const Radix& from, const Radix& to, std::size_t count) {
    return static_cast<double>(count) * std::log(static_cast<double>(from.value())) /
           std::log(static_cast<double>(to.value()));
}

// The kept powers for a chunk, or null.
std::shared_ptr<const std::vector<Limbs>> FindPowers(const Radix& from, const Radix& to,
                                                     std::size_t chunk) {
    const std::lock_guard<std::mutex> lock(Kept().mutex);
    for (const KeptPowers& kept : Kept().powers) {
        if (kept.Of(from, to, chunk)) return kept.values;
    }
    return nullptr;
}

void KeepPowers(const Radix& from, const Radix& to, std::size_t chunk,
                std::shared_ptr<const std::vector<Limbs>> values) {
    const std::lock_guard<std::mutex> lock(Kept().mutex);
    std::deque<KeptPowers>& kept = Kept().powers;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->Of(from, to, chunk)) {
            kept.erase(it);
            break;
        }
    }
    kept.push_front({from.value(), to.value(), chunk, std::move(values)});
    if (kept.size() > kKeptBasePowers) kept.pop_back();
}

// The basecase's chunk for a number of `count` source limbs. For a long one it is the fitted
// BasecaseLimbs, which keeps every level's products just within their transforms. A number
// of at most kBalancedTargetLimbs takes the smallest count / 2^j that is at most
// the fitted size, so that every split is into halves: with the fitted chunk, the top split of a
// number just past a doubling pays for its level's power with a short top part (10^4 digits
// 62 -> 10: 2256 + 1078 limbs, against 1680 + 1654). Never larger than the fitted size: the
// next larger count / 2^j is faster still for some lengths, but its table of powers, kept
// between conversions, takes up to twice the memory.
std::size_t ChunkFor(const Radix& from, const Radix& to, std::size_t count) {
    const std::size_t fitted = BasecaseLimbs(from, to);
    if (count <= fitted || TargetLimbs(from, to, count) > kBalancedTargetLimbs) return fitted;
    std::size_t halvings = 1;  // fitted 2^(halvings - 1) < count <= fitted 2^halvings
    while ((fitted << halvings) < count) ++halvings;
    return (count + (std::size_t{1} << halvings) - 1) >> halvings;
}

class DivideAndConquer {
  public:
    DivideAndConquer(const Radix& from, const Radix& to, std::size_t count)
        : from_(from),
          to_(to),
          basecase_(ChunkFor(from, to, count)),
          shiftBits_(ShiftableBits(from, to)),
          powerBase_(from.value() >> shiftBits_),
          basePowers_(BasePowers(from, to, basecase_)),
          keepPowers_(TargetLimbs(from, to, count) <= kBalancedTargetLimbs) {
        if (keepPowers_) keptPowers_ = FindPowers(from, to, basecase_);
    }

    Limbs ConvertWhole(const std::uint32_t* limbs, std::size_t count) {
        wholeCount_ = count;
        Limbs result = Convert(limbs, count, true);
        if (!madePowers_.empty()) {
            try {
                KeepPowers(from_, to_, basecase_,
                           std::make_shared<const std::vector<Limbs>>(std::move(madePowers_)));
            } catch (const std::bad_alloc&) {
                // Only the next conversion's head start is lost.
            }
        }
        return result;
    }

  private:
    // `lastUse`: nothing converted after this part uses the power of its level or a higher one.
    // That holds for the whole number and, down from it, for every low part: each level's
    // power is then freed as soon as its last product is done. `shared`: other threads convert
    // other parts meanwhile, so the powers, their transforms and the tables are only read.
    // `halves`: a shared part that splits into halves on the pool's threads (ConvertHalves).
    Limbs Convert(const std::uint32_t* limbs, std::size_t count, bool lastUse, bool shared = false,
                  bool halves = false) {
        if (Limbs* made = FullPart(limbs, count)) return std::move(*made);
        if (count <= basecase_) return count == 0 ? Limbs() : Basecase(limbs, count);
        std::size_t level = 0;
        while ((basecase_ << (level + 1)) < count) ++level;
        const std::size_t lowCount = basecase_ << level;
        FixedFactor& power = PowerAt(level);
        // Below the products whose transforms the threads share, parts go to the threads.
        if (!shared && fullParts_ == nullptr && power.value().size() >= kMinSharedLimbs &&
            power.value().size() < kMaxSharedLimbs && parallel::Threads() > 1) {
            return ConvertShared(limbs, count, level, lastUse);
        }
        if (fullParts_ == nullptr && parallel::Threads() > 1 &&
            (shared ? halves && power.value().size() >= kMinSharedLimbs
                    : power.value().size() >= kMaxSharedLimbs &&
                          power.value().size() < kMaxHalvesLimbs)) {
            return ConvertHalves(limbs, count, level, lastUse);
        }
        Limbs result;
        {
            const Limbs high = Convert(limbs + lowCount, count - lowCount, false, shared);
            // Every full part of a level is a product of the same length: its power keeps the
            // transform for them, but not for a top part's one-off length or its last product.
            const bool full = count == basecase_ << (level + 1);
            // The whole number's product is the largest of all. For a long number the level below
            // lets go of its transform meanwhile; the low part's product makes it again: one
            // transform more, for a lower peak.
            if (level > 0 && count == wholeCount_ &&
                powers_[level - 1].TransformBytes() >= kDroppedTransformBytes) {
                powers_[level - 1].DropTransform();
            }
            result = TimesPower(high, level, full && !lastUse && !shared);
        }
        if (lastUse) powers_[level].Release();
        AddShifted(result, Convert(limbs, lowCount, lastUse, shared), 0, to_);
        return result;
    }

    // Convert for a part whose products are too short for the transforms' own threads: the
    // full parts of every level below it (each level's products independent of one another) are
    // converted level by level from blocks upwards, each level's products at once on the pool's
    // threads; then Convert runs as usual over the part, taking each full part's result where it
    // would have converted it, so that only the products of the parts left at the top remain.
    // The threads' products are short, so a thread's own scratch is small; the powers they use
    // are all made before, and a level's first product, on this thread, keeps its power's
    // transform for the others.
    Limbs ConvertShared(const std::uint32_t* limbs, std::size_t count, std::size_t level,
                        bool lastUse) {
        const std::size_t blockLevel = level > kSharedLevels ? level - kSharedLevels : 0;
        std::vector<std::vector<Limbs>> full(level + 1);
        {
            const std::size_t blockCount = basecase_ << blockLevel;
            full[blockLevel].resize(count / blockCount);
            parallel::ForEach(full[blockLevel].size(), [&](std::size_t i) {
                full[blockLevel][i] = Convert(limbs + i * blockCount, blockCount, false, true);
            });
        }
        for (std::size_t at = blockLevel; at < level; ++at) {
            std::vector<Limbs>& parts = full[at];
            std::vector<Limbs>& joined = full[at + 1];
            joined.resize(parts.size() / 2);
            if (joined.empty()) break;
            const auto join = [&](std::size_t k, bool keep) {
                joined[k] =
                    JoinParts(std::move(parts[2 * k + 1]), std::move(parts[2 * k]), at, keep);
            };
            // With many products the power's transform is worth keeping for the others; with a
            // few, they are faster at once on the threads, each with its own transform.
            std::size_t first = 0;
            if (joined.size() >= kKeptTransformJoins) join(first++, !lastUse);
            parallel::ForEach(joined.size() - first,
                              [&](std::size_t k) { join(first + k, false); });
        }
        fullParts_ = &full;
        fullStart_ = limbs;
        Limbs result;
        try {
            result = Convert(limbs, count, lastUse);
        } catch (...) {
            fullParts_ = nullptr;
            throw;
        }
        fullParts_ = nullptr;
        if (lastUse) {
            for (std::size_t i = 0; i <= level; ++i) powers_[i].Release();
        }
        return result;
    }

    // Convert for a part whose halves are converted at once: the high one and its product with
    // the level's power on one thread, the low one on another, each splitting again on the
    // pool's threads down to ConvertShared's shortest powers. The powers below the level are all
    // made and are only read meanwhile (the products keep no transform); they are freed
    // together once both halves are done.
    Limbs ConvertHalves(const std::uint32_t* limbs, std::size_t count, std::size_t level,
                        bool lastUse) {
        const std::size_t lowCount = basecase_ << level;
        Limbs high;
        Limbs low;
        // A worker's products reuse their buffers through its half and let go of them after it
        // (ReleaseScratch does nothing where a scope is still open: on the caller's thread, or
        // in a half within a half): they would stay for a conversion that it never runs.
        const auto convert = [&](std::size_t half) {
            const ScratchScope scratch;
            if (half == 0) {
                high = TimesPower(Convert(limbs + lowCount, count - lowCount, false, true, true),
                                  level, false);
            } else {
                low = Convert(limbs, lowCount, false, true, true);
            }
        };
        parallel::ForEach(2, [&](std::size_t half) {
            try {
                convert(half);
            } catch (...) {
                ReleaseScratch();
                throw;
            }
            ReleaseScratch();
        });
        if (lastUse) {
            for (std::size_t i = 0; i <= level; ++i) powers_[i].Release();
        }
        AddShifted(high, low, 0, to_);
        return high;
    }

    // high * F^(basecase_ 2^level), high converted: the product with the level's power, then the
    // shift for the power of two that the power leaves out. `keep`: see FixedFactor::MultiplyBy.
    Limbs TimesPower(const Limbs& high, std::size_t level, bool keep) {
        const std::uint64_t shift = static_cast<std::uint64_t>(shiftBits_) * (basecase_ << level);
        // Room for the shift, so that it moves the limbs in place.
        const std::size_t headroom = shift > 0 ? shift / TargetBits() + 1 : 0;
        Limbs result = powers_[level].MultiplyBy(high, headroom, keep);
        if (shift > 0) ShiftLeftBits(result, shift, to_);
        return result;
    }

    // high * F^(basecase_ 2^level) + low, high and low converted (the join of a full part).
    Limbs JoinParts(Limbs high, Limbs low, std::size_t level, bool keep) {
        Limbs result = TimesPower(high, level, keep);
        Limbs().swap(high);
        AddShifted(result, low, 0, to_);
        return result;
    }

    // The result of the full part at `limbs` of `count` limbs when ConvertShared made it.
    Limbs* FullPart(const std::uint32_t* limbs, std::size_t count) {
        if (fullParts_ == nullptr) return nullptr;
        for (std::size_t level = 0; level < fullParts_->size(); ++level) {
            if (count != basecase_ << level) continue;
            const std::size_t index = static_cast<std::size_t>(limbs - fullStart_) / count;
            std::vector<Limbs>& parts = (*fullParts_)[level];
            return index < parts.size() && !parts[index].empty() ? &parts[index] : nullptr;
        }
        return nullptr;
    }

    // log2 of the target radix, which is a power of two when shiftBits_ > 0.
    std::uint64_t TargetBits() const {
        std::uint64_t bits = 0;
        while ((std::uint64_t{1} << bits) < to_.value()) ++bits;
        return bits;
    }

    // Sum of limb_k * from^k over the powers from^k in radix `to`, summed in 64-bit columns (each
    // below basecase * 2^42) and carried once: no division chain from limb to limb as in Horner.
    Limbs Basecase(const std::uint32_t* limbs, std::size_t count) {
        const BaseTable& table = *basePowers_;
        thread_local std::vector<std::uint64_t> columns;
        columns.assign(table.offsets[count - 1] + table.rows[count - 1].size() + 1, 0);
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4) {  // four rows at a time: a column loaded once for four
            const std::uint32_t* rows[4];
            std::size_t lengths[4];
            std::uint32_t factors[4];
            for (std::size_t r = 0; r < 4; ++r) {
                rows[r] = table.rows[k + r].data();
                lengths[r] = table.rows[k + r].size();
                factors[r] = limbs[k + r];
            }
            AddProductColumns4(columns.data() + table.offsets[k], rows, lengths, factors);
        }
        for (; k < count; ++k) {
            const Limbs& power = table.rows[k];
            AddProductColumns(columns.data() + table.offsets[k], power.data(), power.size(),
                              limbs[k]);
        }
        return CarryColumns(columns, columns.size(), to_);
    }

    // powerBase_^(basecase_ * 2^level) in radix `to`: from^(basecase_ * 2^level) but for the
    // power of two that Convert shifts by.
    // A short number's powers come from, or go to, the kept ones.
    FixedFactor& PowerAt(std::size_t level) {
        while (powers_.size() <= level) {
            const std::size_t next = powers_.size();
            Limbs power;
            if (keptPowers_ && next < keptPowers_->size()) {
                power = (*keptPowers_)[next];
            } else {
                power = next == 0 ? Power(powerBase_, basecase_, to_) : powers_.back().Square();
                if (keepPowers_) {
                    if (madePowers_.empty() && keptPowers_) madePowers_ = *keptPowers_;
                    madePowers_.push_back(power);
                }
            }
            powers_.emplace_back(std::move(power), to_);
        }
        return powers_[level];
    }

    const Radix& from_;
    const Radix& to_;
    const std::size_t basecase_;  // source limbs converted by Basecase
    const int shiftBits_;         // from = 2^shiftBits_ * powerBase_ when `to` is 2^b, else 0
    const std::uint32_t powerBase_;
    std::shared_ptr<const BaseTable> basePowers_;  // from^k in radix `to`, k < basecase_
    std::vector<FixedFactor> powers_;
    const bool keepPowers_;  // a short number: its powers are kept for the next ones
    std::shared_ptr<const std::vector<Limbs>> keptPowers_;  // the powers kept before, if any
    std::vector<Limbs> madePowers_;                         // the powers to keep from this one
    std::size_t wholeCount_ = 0;                            // limbs of the whole number
    // While ConvertShared's part is converted: the results of its full parts by level (taken
    // when used), and where the part starts.
    std::vector<std::vector<Limbs>>* fullParts_ = nullptr;
    const std::uint32_t* fullStart_ = nullptr;
};

}  // namespace

void ReleaseKeptTables() {
    std::deque<KeptTable> released;
    std::deque<KeptPowers> releasedPowers;
    {
        const std::lock_guard<std::mutex> lock(Kept().mutex);
        released.swap(Kept().tables);
        releasedPowers.swap(Kept().powers);
    }
}

std::size_t BasecaseLimbs(const Radix& from, const Radix& to) {
    // A product at a level joins a converted part (log F per source limb) and a power (log F, or
    // log of F's odd part when the target takes powers of two as shifts): the mean of the two.
    const double logFrom = std::log(static_cast<double>(from.value()));
    const double logPower = std::log(static_cast<double>(from.value() >> ShiftableBits(from, to)));
    const double ratio = (logFrom + logPower) / 2 / std::log(static_cast<double>(to.value()));
    const auto chunk = static_cast<std::size_t>(kBasecaseTargetLimbs / ratio);
    return std::clamp(chunk, kMinBasecaseLimbs, kMaxBasecaseLimbs);
}

Limbs ConvertRadix(const Limbs& source, const Radix& from, const Radix& to) {
    std::size_t count = source.size();
    while (count > 0 && source[count - 1] == 0) --count;
    return DivideAndConquer(from, to, count).ConvertWhole(source.data(), count);
}

}  // namespace quorvan::big
