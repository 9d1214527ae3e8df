// A replacement of operator new that fails a chosen allocation, for the tests of running out of
// memory. Include it in one file of a test program only: it defines the program's operator new.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

namespace quorvan::test {
// How many allocations succeed before one fails; -1: none fails. After the failure it is -1 again,
// like a single large request refused. Atomic: the engine's worker threads allocate too.
inline std::atomic<long> g_allocationsLeft{-1};
// The failing allocation throws a logic_error instead: a failure that is not for lack of memory,
// where the code that allocates would least expect one.
inline std::atomic<bool> g_failWithLogicError{false};
// Whether the last allocation made to fail was made on a thread other than the program's first
// (a worker of the engine's pool): set on each failure.
inline const std::thread::id g_firstThread = std::this_thread::get_id();
inline std::atomic<bool> g_failedOffFirstThread{false};
// Allocations asked for so far.
inline std::atomic<long> g_allocationsMade{0};
}  // namespace quorvan::test

void* operator new(std::size_t size) {
    std::atomic<long>& left = quorvan::test::g_allocationsLeft;
    quorvan::test::g_allocationsMade.fetch_add(1, std::memory_order_relaxed);
    long now = left.load();
    while (now > 0 && !left.compare_exchange_weak(now, now - 1)) {
    }
    if (now == 0 && left.compare_exchange_strong(now, -1)) {
        quorvan::test::g_failedOffFirstThread =
            std::this_thread::get_id() != quorvan::test::g_firstThread;
        if (quorvan::test::g_failWithLogicError) throw std::logic_error("an injected failure");
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The form that returns null rather than throw (libFuzzer's own allocations use it) never fails
// here; it takes its block from malloc, as the operator delete below frees them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
// Not inlined: where GCC sees free() on what operator new returned, it warns of a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
