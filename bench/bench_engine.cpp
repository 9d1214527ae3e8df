// Engine benchmark: seconds for one conversion of an integer part and of a fraction part of n
// digits, end to end (digit text in base A to digit text in base B through base 10), for a set
// of base pairs. Integer rows also time GMP's mpz_set_str + mpz_get_str on the same text in the
// same run and print our time as a ratio to it. "growth" is the local exponent k of
// time ~ n^k against the previous size; "B/digit" the most heap memory the conversion held at
// once (this program counts its allocations), per digit; "peak MB" the process's peak resident
// memory so far. Fractions are timed for the pairs with base 10 on one side (one leg each way).
//
//   bench_engine [--max-digits N]     sizes 10^4, 10^5, ... up to N (default 1000000)

#include <gmp.h>
#include <sys/resource.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/converter.h"
#include "engine/digits.h"

// Heap accounting: every allocation carries its size in front of it.
namespace {
std::size_t g_heapBytes = 0;
std::size_t g_heapPeak = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    g_heapBytes += size;
    g_heapPeak = std::max(g_heapPeak, g_heapBytes);
    return block + kHeader;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    g_heapBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The most heap bytes that `run` holds at once beyond what was held before it.
std::size_t HeapBytesOf(const std::function<void()>& run) {
    const std::size_t before = g_heapBytes;
    g_heapPeak = before;
    run();
    return g_heapPeak - before;
}

double SecondsPerRun(const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    double total = 0;
    for (int i = 0; i < 5 && (i == 0 || total < 0.5); ++i) {
        const auto start = Clock::now();
        run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, seconds);
        total += seconds;
    }
    return best;
}

std::string RandomDigits(int base, std::size_t n, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> digit(0, base - 1);
    std::string text(n, '0');
    for (char& c : text) c = quorvan::DigitChar(digit(rng));
    if (n > 0 && text[0] == '0') text[0] = '1';
    return text;
}

double GmpSeconds(const std::string& text, int from, int to) {
    mpz_t value;
    mpz_init(value);
    std::vector<char> out;
    const double seconds = SecondsPerRun([&] {
        mpz_set_str(value, text.c_str(), from);
        out.resize(mpz_sizeinbase(value, to) + 2);
        mpz_get_str(out.data(), to <= 36 ? -to : to, value);
    });
    mpz_clear(value);
    return seconds;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t maxDigits = 1000000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-digits") == 0 && i + 1 < argc) {
            maxDigits = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: bench_engine [--max-digits N]\n");
            return 2;
        }
    }
    const std::vector<std::pair<int, int>> pairs = {{62, 10}, {10, 62}, {2, 10}, {10, 2},
                                                    {7, 10},  {10, 7},  {62, 7}};
    std::mt19937_64 rng(42);

    std::printf("%-8s %-8s %9s %12s %12s %9s %7s %8s %8s\n", "pair", "part", "digits", "seconds",
                "gmp seconds", "ratio", "growth", "B/digit", "peak MB");
    for (const auto& [from, to] : pairs) {
        for (const bool fraction : {false, true}) {
            if (fraction && from != 10 && to != 10) continue;
            double previous = 0;
            for (std::size_t n = 10000; n <= maxDigits; n *= 10) {
                const std::string digits = RandomDigits(from, n, rng);
                const std::string text = fraction ? "0." + digits : digits;
                const auto convert = [&] { quorvan::ConvertNumber(text, from, to, false); };
                // Counted on a first run: later ones reuse the buffers that it kept.
                const std::size_t heapBytes = HeapBytesOf(convert);
                const double seconds = SecondsPerRun(convert);
                char pair[16];
                std::snprintf(pair, sizeof pair, "%d->%d", from, to);
                std::printf("%-8s %-8s %9zu %12.6f", pair, fraction ? "fraction" : "integer", n,
                            seconds);
                if (fraction) {
                    std::printf(" %12s %9s", "-", "-");
                } else {
                    const double gmp = GmpSeconds(text, from, to);
                    std::printf(" %12.6f %9.1f", gmp, seconds / gmp);
                }
                if (previous > 0) {
                    std::printf(" %7.2f", std::log10(seconds / previous));
                } else {
                    std::printf(" %7s", "-");
                }
                std::printf(" %8.1f %8.1f\n", static_cast<double>(heapBytes) / static_cast<double>(n),
                            PeakMegabytes());
                std::fflush(stdout);
                previous = seconds;
            }
        }
    }
    return 0;
}
