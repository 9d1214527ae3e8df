// Engine benchmark: the time of one conversion of an integer part and of a fraction part of n
// digits, end to end (digit text in base A to digit text in base B through ConvertNumber), for a
// set of base pairs and sizes. Integer rows also time GMP's mpz_set_str + mpz_get_str on the same
// text in the same run, check that it gives our digits, and print our time as a ratio to it.
// Fractions are timed for the pairs with base 10 on one side (one leg each way).
//
// Timing: a conversion is repeated in batches of at least 20 ms, so that the clocks and a
// conversion of a few microseconds are measured alike; a figure is the best batch's time divided
// by its runs. Our batches and GMP's alternate (ours, GMP's, ours, ...), so that a machine whose
// speed drifts from one minute to the next slows both alike.
//
// Columns:
//   pair, part   bases A->B; integer, or fraction (0.ddd...)
//   digits       n, the digits of the input
//   seconds      wall seconds a conversion (best batch)
//   cpu s        CPU seconds a conversion, every thread of the process counted (best batch)
//   threads      threads the conversion shares its work out to (the caller's and the engine's
//                pool's; 1 for numbers too short to gain from them)
//   gmp s        GMP's wall seconds a conversion of the same text (best batch; integers only)
//   ratio        seconds / gmp s
//   growth       the local exponent k of seconds ~ n^k against the previous size
//   B/digit      the most heap memory the conversion held at once, per digit; this program counts
//                its own allocations, on a first run with nothing kept from earlier conversions
//                (later runs reuse what it kept)
//   peak MB      the process's peak resident memory so far
//
//   bench_engine [--min-digits N] [--max-digits N] [--pairs A:B,C:D,...]
//     sizes N, 10N, 100N ... from --min-digits (default 1000) up to --max-digits (default
//     1000000); pairs by default 62:10,10:62,2:10,10:2,7:10,10:7,62:7

#include <gmp.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bignum/big_natural.h"
#include "bignum/radix_conversion.h"
#include "engine/converter.h"
#include "engine/digits.h"
#include "engine/fast_routines.h"
#include "engine/settings.h"
#include "tests/random_digits.h"

// Heap accounting: every allocation carries its size in front of it. The counters are atomic:
// the engine's worker threads allocate too.
namespace {
std::atomic<std::size_t> g_heapBytes{0};
std::atomic<std::size_t> g_heapPeak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t held = g_heapBytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (held > peak &&
           !g_heapPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return block + kHeader;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    g_heapBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using BasePair = std::pair<int, int>;

// A batch lasts at least this long; a row goes on for kMinRounds batches of each conversion, and
// on up to kMaxRounds while it has taken less than kRowSeconds.
constexpr double kBatchSeconds = 0.02;
constexpr int kMinRounds = 3;
constexpr int kMaxRounds = 9;
constexpr double kRowSeconds = 1.0;

// The most heap bytes that `run` holds at once beyond what was held before it.
std::size_t HeapBytesOf(const std::function<void()>& run) {
    const std::size_t before = g_heapBytes.load();
    g_heapPeak.store(before);
    run();
    return g_heapPeak.load() - before;
}

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One conversion under the clock: how many runs make a batch, and the best batch so far.
class BatchTimer {
  public:
    explicit BatchTimer(std::function<void()> run) : run_(std::move(run)) {}

    // The first batch: the runs double until a batch lasts kBatchSeconds. Returns its seconds.
    double FirstBatch() {
        for (;;) {
            const double seconds = Batch();
            if (seconds >= kBatchSeconds) return seconds;
            runsPerBatch_ *= 2;
        }
    }

    // Times one batch, keeps it when it is the best, and returns its wall seconds.
    double Batch() {
        const double wallStart = Seconds(CLOCK_MONOTONIC);
        const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (long i = 0; i < runsPerBatch_; ++i) run_();
        const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double wall = Seconds(CLOCK_MONOTONIC) - wallStart;
        // A trial batch of the first one counts only when it is long enough.
        if (wall >= kBatchSeconds || measured_) {
            const double runs = static_cast<double>(runsPerBatch_);
            bestWall_ = std::min(bestWall_, wall / runs);
            bestCpu_ = std::min(bestCpu_, cpu / runs);
            measured_ = true;
        }
        return wall;
    }

    double WallPerRun() const { return bestWall_; }
    double CpuPerRun() const { return bestCpu_; }

  private:
    std::function<void()> run_;
    long runsPerBatch_ = 1;
    bool measured_ = false;
    double bestWall_ = 1e300;
    double bestCpu_ = 1e300;
};

// Batches of every timer in turn (A, B, A, B, ...) for at least kMinRounds rounds.
void TimeAlternately(const std::vector<BatchTimer*>& timers) {
    double spent = 0;
    for (BatchTimer* timer : timers) spent += timer->FirstBatch();
    for (int round = 1; round < kMaxRounds && (round < kMinRounds || spent < kRowSeconds);
         ++round) {
        for (BatchTimer* timer : timers) spent += timer->Batch();
    }
}

// GMP's conversion of `text`, kept in `out`, as the anchor: one mpz reused by every run.
class GmpConversion {
  public:
    GmpConversion(const std::string& text, int from, int to) : text_(text), from_(from), to_(to) {
        mpz_init(value_);
    }
    ~GmpConversion() { mpz_clear(value_); }
    GmpConversion(const GmpConversion&) = delete;
    GmpConversion& operator=(const GmpConversion&) = delete;

    void operator()() {
        mpz_set_str(value_, text_.c_str(), from_);
        out_.resize(mpz_sizeinbase(value_, to_) + 2);
        // A negative base asks for upper-case letters, as ours (bases up to 36).
        mpz_get_str(out_.data(), to_ <= 36 ? -to_ : to_, value_);
    }
    std::string Digits() const { return out_.data(); }

  private:
    const std::string& text_;
    int from_;
    int to_;
    mpz_t value_;
    std::vector<char> out_;
};

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

bool ParseCount(const char* text, std::size_t& count) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || text[0] == '-') return false;
    count = static_cast<std::size_t>(value);
    return true;
}

bool ParseBase(const char* text, char** end, int& base) {
    const long value = std::strtol(text, end, 10);
    if (*end == text || value < quorvan::kMinBase || value > quorvan::kMaxBase) return false;
    base = static_cast<int>(value);
    return true;
}

// "A:B,C:D,...": pairs of different bases 2 to 62.
bool ParsePairs(const char* text, std::vector<BasePair>& pairs) {
    pairs.clear();
    char* end = nullptr;
    for (const char* p = text;; p = end + 1) {
        BasePair pair;
        if (!ParseBase(p, &end, pair.first) || *end != ':') return false;
        if (!ParseBase(end + 1, &end, pair.second) || pair.first == pair.second) return false;
        pairs.push_back(pair);
        if (*end == '\0') return true;
        if (*end != ',') return false;
    }
}

void PrintRow(const char* pair, bool fraction, std::size_t n, const BatchTimer& ours,
              const BatchTimer* gmp, double previous, std::size_t heapBytes, std::size_t threads) {
    std::printf("%-7s %-8s %9zu %10.3e %10.3e %7zu", pair, fraction ? "fraction" : "integer", n,
                ours.WallPerRun(), ours.CpuPerRun(), threads);
    if (gmp != nullptr) {
        std::printf(" %10.3e %6.2f", gmp->WallPerRun(), ours.WallPerRun() / gmp->WallPerRun());
    } else {
        std::printf(" %10s %6s", "-", "-");
    }
    if (previous > 0) {
        std::printf(" %6.2f", std::log10(ours.WallPerRun() / previous));
    } else {
        std::printf(" %6s", "-");
    }
    std::printf(" %7.1f %7.1f\n", static_cast<double>(heapBytes) / static_cast<double>(n),
                PeakMegabytes());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t minDigits = 1000;
    std::size_t maxDigits = 1000000;
    std::vector<BasePair> pairs = {{62, 10}, {10, 62}, {2, 10}, {10, 2}, {7, 10}, {10, 7}, {62, 7}};
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        bool good = false;
        if (std::strcmp(argv[i], "--min-digits") == 0 && hasValue) {
            good = ParseCount(argv[++i], minDigits);
        } else if (std::strcmp(argv[i], "--max-digits") == 0 && hasValue) {
            good = ParseCount(argv[++i], maxDigits);
        } else if (std::strcmp(argv[i], "--pairs") == 0 && hasValue) {
            good = ParsePairs(argv[++i], pairs);
        }
        if (!good) {
            std::fprintf(stderr,
                         "usage: bench_engine [--min-digits N] [--max-digits N] "
                         "[--pairs A:B,C:D,...]\n");
            return 2;
        }
    }
    // Threads and lanes as quorvan-convert takes them: QUORVAN_THREADS, else the processors
    // available; QUORVAN_LANES, else the widest lanes the processor has.
    quorvan::ConfigureEngine(quorvan::EngineSettings()
                                 .Threads(quorvan::ThreadCount(std::getenv("QUORVAN_THREADS")))
                                 .LaneBits(quorvan::LaneWidth(std::getenv("QUORVAN_LANES"))));
    quorvan::test::RandomDigitTexts random(42);

    std::printf("%-7s %-8s %9s %10s %10s %7s %10s %6s %6s %7s %7s\n", "pair", "part", "digits",
                "seconds", "cpu s", "threads", "gmp s", "ratio", "growth", "B/digit", "peak MB");
    for (const auto& [from, to] : pairs) {
        char pair[16];
        std::snprintf(pair, sizeof pair, "%d->%d", from, to);
        for (const bool fraction : {false, true}) {
            if (fraction && from != 10 && to != 10) continue;
            double previous = 0;
            for (std::size_t n = minDigits; n <= maxDigits; n *= 10) {
                const std::string text =
                    fraction ? "0." + random.Digits(from, n) : random.Number(from, n);
                std::string result;
                const auto convert = [&] {
                    result = quorvan::ConvertNumber(text, from, to, false);
                };
                const std::size_t threads = quorvan::fast::ThreadsFor(n, from);
                // Counted on a first run from nothing kept: later ones reuse what it kept.
                quorvan::big::ReleaseScratch();
                quorvan::big::ReleaseKeptTables();
                const std::size_t heapBytes = HeapBytesOf(convert);
                BatchTimer ours(convert);
                if (fraction) {
                    TimeAlternately({&ours});
                    PrintRow(pair, fraction, n, ours, nullptr, previous, heapBytes, threads);
                } else {
                    GmpConversion gmpConversion(text, from, to);
                    gmpConversion();
                    if (gmpConversion.Digits() != result) {
                        std::fprintf(stderr, "bench_engine: %s, %zu digits: GMP's digits differ\n",
                                     pair, n);
                        return 1;
                    }
                    BatchTimer gmp(std::ref(gmpConversion));
                    TimeAlternately({&ours, &gmp});
                    PrintRow(pair, fraction, n, ours, &gmp, previous, heapBytes, threads);
                }
                previous = ours.WallPerRun();
                if (n > maxDigits / 10) break;
            }
        }
    }
    return 0;
}
