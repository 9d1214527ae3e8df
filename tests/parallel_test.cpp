/*
 * Checks that sharing work over threads loses no task, runs none twice and changes no result. The
 * tests of ForEach give each task index an atomic counter and read the counters once the call is
 * back, so they also rely on it returning only after its last task. Two table tests cover how the
 * texts for the thread count and the lane width are read. The last two tests compute the same
 * transforms or conversions twice, under a OneThread guard and then without it, and compare the
 * two results with each other, not with known values.
 */
#include "bignum/parallel.h"

#include <doctest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bignum/ntt.h"
#include "engine/converter.h"
#include "engine/settings.h"
#include "tests/random_digits.h"

using quorvan::parallel::ForEach;

TEST_CASE("the pool runs every task once, also when a task starts a step of its own") {
    for (const std::size_t count : {0, 1, 2, 3, 16, 1000}) {
        // One slot for each outer task and four for its inner ones: task i owns inner slots i * 4
        // to i * 4 + 3, so a 0 or a 2 shows which task was left out or repeated. Count 0 leaves
        // both vectors empty and asks that the call simply returns.
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::atomic<int>> inner(count * 4);
        ForEach(count, [&](std::size_t i) {
            runs[i]++;
            // A step inside a step: idle workers join it while the outer one runs.
            ForEach(4, [&](std::size_t j) { inner[i * 4 + j]++; });
        });
        for (const auto& r : runs) CHECK(r == 1);
        for (const auto& r : inner) CHECK(r == 1);
    }
}

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
TEST_CASE(
    "steps of several threads at once, each with steps inside: every task once, each "
    "caller back only when its own step is done") {
    constexpr std::size_t kCallers = 4;
    constexpr std::size_t kSteps = 300;
    std::vector<std::vector<std::atomic<int>>> runs(kCallers);
    // Atomics cannot be copied, so each row is built at its full size and moved in. The largest
    // count below is 14, which uses 14 * 3 = 42 of the 64 slots; the rest must stay 0.
    for (auto& r : runs) r = std::vector<std::atomic<int>>(64);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < kCallers; ++c) {
        // c is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and outlives them through the joins below.
        callers.emplace_back([&, c] {
            for (std::size_t step = 0; step < kSteps; ++step) {
                // Counts run from 2 to 14 and differ between the callers: at step 0 they are 2, 3,
                // 4 and 5, so steps of unlike sizes meet in the pool.
                const std::size_t count = 2 + (step + c) % 13;
                std::vector<std::atomic<int>> done(count);
                ForEach(count, [&](std::size_t i) {
                    ForEach(3, [&](std::size_t j) { runs[c][i * 3 + j]++; });
                    // Counted after the inner step, so a 1 here also means that the inner call
                    // came back. The counters live in this step's scope: a ForEach that returned
                    // early would leave tasks writing to destroyed memory.
                    done[i]++;
                });
                for (std::size_t i = 0; i < 64; ++i) {
                    // The exchange reads the slot and clears it for the next step. With count 2,
                    // slots 0 to 5 must hold 1 and slots 6 to 63 must hold 0.
                    if (runs[c][i].exchange(0) != (i < count * 3 ? 1 : 0)) wrong++;
                }
                for (const auto& d : done) {
                    if (d != 1) wrong++;
                }
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    CHECK(wrong == 0);
}
#endif

TEST_CASE("many short steps in a row: no task runs twice or is left out, whatever the count") {
    // A worker late for one step must not take a task of the next one.
    std::vector<std::atomic<int>> runs(64);
    for (int step = 0; step < 20000; ++step) {
        // The counts cycle through 2, 11, 20, 29, 38, 47 and 56, all within the 64 slots. The drop
        // from 56 back to 2 makes a stale index visible, as it would land in a slot that must stay
        // 0.
        const std::size_t count = 2 + static_cast<std::size_t>(step % 7) * 9;
        ForEach(count, [&](std::size_t i) { runs[i]++; });
        for (std::size_t i = 0; i < runs.size(); ++i) {
            REQUIRE(runs[i].exchange(0) == (i < count ? 1 : 0));
        }
    }
}

TEST_CASE("a task's exception reaches the caller after the step, and the pool goes on") {
    std::atomic<int> done{0};
    CHECK_THROWS_AS(ForEach(8,
                            [&](std::size_t i) {
                                // Task 5 throws before it counts itself, so the 7 expected below
                                // means that the other tasks still ran, those after it included.
                                if (i == 5) throw std::length_error("task");
                                done++;
                            }),
                    std::length_error);
    CHECK(done == 7);
    std::atomic<int> after{0};
    ForEach(8, [&](std::size_t) { after++; });
    CHECK(after == 8);
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
TEST_CASE("without threads (WebAssembly) the pool is the caller alone") {
    CHECK(quorvan::parallel::Threads() == 1);
    const std::thread::id caller = std::this_thread::get_id();
    // A plain vector without a lock is enough here because each task must run on the calling
    // thread; the last entry, 63, also asks that the highest index comes last.
    std::vector<int> order;
    ForEach(64, [&](std::size_t i) {
        CHECK(std::this_thread::get_id() == caller);
        order.push_back(static_cast<int>(i));
    });
    CHECK(order.size() == 64);
    CHECK(order.back() == 63);
}
#endif

TEST_CASE("QUORVAN_THREADS: a count from 1 to 1024 in decimal, else the processors available") {
    const std::size_t processors = quorvan::ProcessorsAvailable();
    CHECK(processors >= 1);
    // The table's border cases, 1024 taken and 1025 refused, hold only for this limit.
    REQUIRE(quorvan::kMaxThreads == 1024);
    struct Case {
        const char* text;
        std::size_t threads;
        bool refused;  // a value that names no count, which a program says
    };
    for (const Case& c :
         {Case{"1", 1, false}, Case{"5", 5, false}, Case{"016", 16, false},
          Case{"00000000000000000000007", 7, false}, Case{nullptr, processors, false},
          Case{"", processors, false}, Case{"0", processors, true}, Case{"1024", 1024, false},
          Case{"1025", processors, true}, Case{"99999999999999999999999", processors, true},
          Case{"-1", processors, true}, Case{"+2", processors, true}, Case{"4x", processors, true},
          Case{" 4", processors, true}, Case{" ", processors, true},
          Case{"abc", processors, true}}) {
        CAPTURE(c.text ? c.text : "(none)");
        // Starts as the opposite of what is expected, so the check passes only if the call writes
        // the flag in both outcomes. A null or empty text falls back to the processors without
        // counting as refused, unlike "0".
        bool refused = !c.refused;
        CHECK(quorvan::ThreadCount(c.text, &refused) == c.threads);
        CHECK(refused == c.refused);
        CHECK(quorvan::ThreadCount(c.text) == c.threads);
    }
}

TEST_CASE("QUORVAN_LANES: 0, 128, 256 or 512, anything else the widest lanes") {
    struct Case {
        const char* text;
        // Empty stands for no width asked for, which 0 cannot do, being a valid setting itself.
        // Leading zeros are refused here ("0256"), while the thread count takes "016".
        std::optional<int> bits;
        bool refused;
    };
    for (const Case& c : {Case{"0", 0, false}, Case{"128", 128, false}, Case{"256", 256, false},
                          Case{"512", 512, false}, Case{nullptr, std::nullopt, false},
                          Case{"", std::nullopt, false}, Case{"64", std::nullopt, true},
                          Case{"1024", std::nullopt, true}, Case{"-1", std::nullopt, true},
                          Case{"0256", std::nullopt, true}, Case{"abc", std::nullopt, true}}) {
        CAPTURE(c.text ? c.text : "(none)");
        bool refused = !c.refused;
        CHECK(quorvan::LaneWidth(c.text, &refused) == c.bits);
        CHECK(refused == c.refused);
    }
}

namespace {

// The coefficients of a product of two random sequences in the ways the products take their
// spectra, as bytes: the square of a prepared factor, a transform times a prepared one, and the
// second factor transformed a few primes at a time.
std::vector<std::uint64_t> ProductBytes(std::size_t length, std::uint64_t seed) {
    constexpr std::uint32_t kRadix = 1u << 21;
    std::mt19937_64 random(seed);
    std::vector<std::uint32_t> a(2 * length - 8);
    // Two digits make a point, so a fills length - 4 points and b half of length; their product is
    // longer than length and wraps round.
    std::vector<std::uint32_t> b(length);
    for (auto& d : a) d = static_cast<std::uint32_t>(random() % kRadix);
    for (auto& d : b) d = static_cast<std::uint32_t>(random() % kRadix);
    quorvan::ntt::Spectrum x;
    x.Resize(length);
    x.SetDigits(a.data(), a.size(), kRadix);
    x.Forward();
    // Must come before x serves as a factor, both for y and for its own square.
    x.PrepareAsFactor();
    quorvan::ntt::Spectrum y;
    y.Resize(length);
    y.SetDigits(b.data(), b.size(), kRadix);
    y.ForwardTimes(x);
    std::vector<std::uint64_t> workspace;
    // y already holds b times a from the pass above, so this makes it b times a times a.
    y.MultiplyByTransformOf(a.data(), a.size(), kRadix, workspace);
    y.ToCoefficients();
    // Squared only now, since y needed x as the prepared transform of a, and this overwrites it.
    x.MultiplyBy(x);
    x.ToCoefficients();
    std::vector<std::uint64_t> bytes;
    for (const quorvan::ntt::Spectrum* s : {&x, &y}) {
        const quorvan::ntt::Spectrum::Coefficients c = s->coefficients();
        for (std::size_t i = 0; i < length; ++i) {
            bytes.push_back(c.Low(i));
            bytes.push_back(c.High(i));
        }
    }
    return bytes;
}

}  // namespace

// The test command runs these with QUORVAN_THREADS 1, 2, 3, 8 and 16 (tests/CMakeLists.txt):
// whatever the pool's threads, a transform and a conversion give what one thread gives.
TEST_CASE("transforms on the pool's threads: the coefficients of one thread, at every split") {
    // Blocks of the cache, then one, two and three levels of passes above them, powers of two
    // and three times them.
    for (const std::size_t length :
         {std::size_t{1} << 12, std::size_t{3} << 12, std::size_t{1} << 14, std::size_t{3} << 14,
          std::size_t{1} << 16, std::size_t{3} << 17, std::size_t{1} << 19}) {
        // With the scalar transform, 3 * 2^12 = 12288 would become 16384, so such a length is left
        // out.
        if (quorvan::ntt::TransformLength(length) != length) continue;  // the scalar transform
        CAPTURE(length);
        std::vector<std::uint64_t> alone;
        {
            // The guard ends with this block, so the second run below is free to use the pool. The
            // length is also the seed, which gives both runs the same digits.
            const quorvan::parallel::OneThread one(true);
            alone = ProductBytes(length, length);
        }
        CHECK(ProductBytes(length, length) == alone);
    }
}

TEST_CASE("long conversions on the pool's threads: the digits of one thread") {
    quorvan::test::RandomDigitTexts draw(26);
    struct Case {
        int from;
        int to;
        std::size_t digits;
    };
    // The radix change's halves go to the threads from some 10^5 digits on, its longest parts
    // (7 10^6 digits to binary) convert one half after the other.
    for (const Case& c : {Case{10, 2, 400000}, Case{2, 10, 3000000}, Case{10, 2, 2500000},
                          Case{62, 7, 300000}, Case{10, 7, 700000}, Case{10, 2, 7000000}}) {
        CAPTURE(c.from);
        CAPTURE(c.to);
        CAPTURE(c.digits);
        const std::string number = draw.Number(c.from, c.digits);
        std::string alone;
        {
            const quorvan::parallel::OneThread one(true);
            alone = quorvan::ConvertNumber(number, c.from, c.to, false);
        }
        CHECK(quorvan::ConvertNumber(number, c.from, c.to, false) == alone);
        // The same digits behind a point take the conversion of fractions through the same
        // comparison: 400000 digits give a fraction of 100000.
        const std::string fraction = "0." + number.substr(0, c.digits / 4);
        {
            const quorvan::parallel::OneThread one(true);
            alone = quorvan::ConvertNumber(fraction, c.from, c.to, false);
        }
        CHECK(quorvan::ConvertNumber(fraction, c.from, c.to, false) == alone);
    }
}
