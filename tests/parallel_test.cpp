#include "bignum/parallel.h"

#include <doctest.h>

#include <atomic>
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

TEST_CASE("QUORVAN_THREADS: a decimal count from 1 on, anything else the processors available") {
    const std::size_t processors = quorvan::ProcessorsAvailable();
    CHECK(processors >= 1);
    struct Case {
        const char* text;
        std::size_t threads;
    };
    for (const Case& c : {Case{"1", 1}, Case{"5", 5}, Case{"016", 16}, Case{nullptr, processors},
                          Case{"", processors}, Case{"0", processors}, Case{"-2", processors},
                          Case{"4x", processors}, Case{" ", processors}}) {
        CAPTURE(c.text ? c.text : "(none)");
        CHECK(quorvan::ThreadCount(c.text) == c.threads);
    }
}
