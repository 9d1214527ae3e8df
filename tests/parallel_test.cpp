#include "bignum/parallel.h"

#include <doctest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/settings.h"

using quorvan::parallel::ForEach;

TEST_CASE("the pool runs every task once, also when a task starts a step of its own") {
    for (const std::size_t count : {0, 1, 2, 3, 16, 1000}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::atomic<int>> inner(count * 4);
        ForEach(count, [&](std::size_t i) {
            runs[i]++;
            // A step inside a step runs on the task's thread.
            ForEach(4, [&](std::size_t j) { inner[i * 4 + j]++; });
        });
        for (const auto& r : runs) CHECK(r == 1);
        for (const auto& r : inner) CHECK(r == 1);
    }
}

TEST_CASE("many short steps in a row: no task runs twice or is left out, whatever the count") {
    // A worker late for one step must not take a task of the next one.
    std::vector<std::atomic<int>> runs(64);
    for (int step = 0; step < 20000; ++step) {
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
    std::vector<int> order;
    ForEach(64, [&](std::size_t i) {
        CHECK(std::this_thread::get_id() == caller);
        order.push_back(static_cast<int>(i));
    });
    CHECK(order.size() == 64);
    CHECK(order.back() == 63);
}
#endif

TEST_CASE("QUORVAN_THREADS: a decimal count from 1 to 16, anything else the processors available") {
    const std::size_t processors = quorvan::ProcessorsAvailable();
    CHECK(processors >= 1);
    REQUIRE(quorvan::kMaxThreads == 16);
    struct Case {
        const char* text;
        std::size_t threads;
        bool refused;  // a value that names no count, which a program says
    };
    for (const Case& c :
         {Case{"1", 1, false}, Case{"5", 5, false}, Case{"016", 16, false},
          Case{"00000000000000000000007", 7, false}, Case{nullptr, processors, false},
          Case{"", processors, false}, Case{"0", processors, true}, Case{"17", processors, true},
          Case{"1024", processors, true}, Case{"99999999999999999999999", processors, true},
          Case{"-1", processors, true}, Case{"+2", processors, true}, Case{"4x", processors, true},
          Case{" 4", processors, true}, Case{" ", processors, true},
          Case{"abc", processors, true}}) {
        CAPTURE(c.text ? c.text : "(none)");
        bool refused = !c.refused;
        CHECK(quorvan::ThreadCount(c.text, &refused) == c.threads);
        CHECK(refused == c.refused);
        CHECK(quorvan::ThreadCount(c.text) == c.threads);
    }
}

TEST_CASE("QUORVAN_LANES: 0, 128, 256 or 512, anything else the widest lanes") {
    struct Case {
        const char* text;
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
