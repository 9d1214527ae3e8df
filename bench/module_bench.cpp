// The engine's conversion times on one thread, the same program built natively and for
// WebAssembly (the web page's module is that engine with the same options): bench/module_bench.sh
// runs both and prints their ratio. For each pair and size: a random integer (the same on either
// build), converted digit text to digit text through ConvertNumber in batches of at least 20 ms,
// the best batch's seconds a conversion, and a checksum of the digits (the two builds must agree).
//
//   module_bench [--digits N,N,...] [--pairs A:B,C:D,...]
//     defaults: --digits 100000,1000000 --pairs 10:16,16:10,10:2,2:10,62:7,7:62

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bignum/ntt.h"
#include "bignum/parallel.h"
#include "engine/converter.h"
#include "engine/digits.h"
#include "engine/settings.h"

namespace {

constexpr double kBatchSeconds = 0.02;
constexpr int kBatches = 5;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "N,N,..." or "A:B,C:D,...": the numbers of a comma-separated list, read pairwise for pairs.
bool ParseList(const char* text, std::vector<long>& values, char inner) {
    values.clear();
    char* end = nullptr;
    for (const char* p = text;; p = end + 1) {
        values.push_back(std::strtol(p, &end, 10));
        if (end == p || values.back() <= 0) return false;
        if (*end == '\0') return true;
        if (*end != ',' && *end != inner) return false;
    }
}

// A random number of `count` digits, the same on every build: the generator's own output (the
// library's distributions differ from one standard library to another).
std::string RandomNumber(int base, std::size_t count, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::string digits(count, '0');
    for (char& c : digits)
        c = quorvan::DigitChar(static_cast<int>(engine() % static_cast<unsigned>(base)));
    if (count > 0)
        digits[0] =
            quorvan::DigitChar(1 + static_cast<int>(engine() % static_cast<unsigned>(base - 1)));
    return digits;
}

std::uint64_t Checksum(const std::string& digits) {
    std::uint64_t sum = 1469598103934665603ull;  // FNV-1a
    for (const char c : digits) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes = {100000, 1000000};
    std::vector<long> pairs = {10, 16, 16, 10, 10, 2, 2, 10, 62, 7, 7, 62};
    for (int i = 1; i < argc; i += 2) {
        bool good = i + 1 < argc;
        if (good && std::strcmp(argv[i], "--digits") == 0) {
            good = ParseList(argv[i + 1], sizes, ',');
        } else if (good && std::strcmp(argv[i], "--pairs") == 0) {
            good = ParseList(argv[i + 1], pairs, ':') && pairs.size() % 2 == 0;
        } else {
            good = false;
        }
        if (!good) {
            std::fprintf(stderr, "usage: module_bench [--digits N,...] [--pairs A:B,...]\n");
            return 2;
        }
    }
    // The transform's lanes as QUORVAN_LANES names them, else the widest the processor has.
    quorvan::ConfigureEngine(
        quorvan::EngineSettings().LaneBits(quorvan::LaneWidth(std::getenv("QUORVAN_LANES"))));
    const quorvan::parallel::OneThread oneThread(true);
    std::printf("# lanes %d bits, one thread\n", quorvan::ntt::LaneBits());
    std::printf("%-7s %9s %10s %18s\n", "pair", "digits", "seconds", "checksum");
    for (std::size_t p = 0; p < pairs.size(); p += 2) {
        const int from = static_cast<int>(pairs[p]);
        const int to = static_cast<int>(pairs[p + 1]);
        for (const long digits : sizes) {
            const std::string text = RandomNumber(from, static_cast<std::size_t>(digits),
                                                  static_cast<std::uint64_t>(digits + from));
            std::string result;
            long runs = 1;
            double best = 1e300;
            for (int batch = 0; batch < kBatches; ++batch) {
                double seconds = 0;
                for (;;) {
                    const double start = Now();
                    for (long i = 0; i < runs; ++i)
                        result = quorvan::ConvertNumber(text, from, to, false);
                    seconds = Now() - start;
                    if (seconds >= kBatchSeconds) break;
                    runs *= 2;
                }
                best = std::min(best, seconds / static_cast<double>(runs));
            }
            char pair[16];
            std::snprintf(pair, sizeof pair, "%d->%d", from, to);
            std::printf("%-7s %9ld %10.3e %18llx\n", pair, digits, best,
                        static_cast<unsigned long long>(Checksum(result)));
            std::fflush(stdout);
        }
    }
    return 0;
}
