// A small pool of worker threads for the long products' transforms. See parallel.cpp.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvan::parallel {

// The most threads a conversion runs on, the caller's included: a pool asked for more has this.
// Far above the processors of any machine: the pool takes one thread a processor.
constexpr std::size_t kMaxThreads = 1024;

// How many threads the pool is to have, the caller's included (engine/settings.h sets it; 1, the
// default, means no pool). It counts when the pool starts, on the first step that uses it.
void SetThreads(std::size_t count);

// Threads that can work on one conversion: the caller's and the pool's workers (1: no pool, or
// within a OneThread scope). Starts the pool.
std::size_t Threads();

// The threads a conversion would have outside OneThread scopes, without starting the pool, and
// whether the pool's workers have been started (and so are in the process already).
std::size_t ThreadsWanted();
bool PoolStarted();

// A worker's stack (where the system lets the pool set it): many times what its tasks take
// (transform stages, parts of a radix change), and no more, as it counts against ulimit -v.
constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;

// While one that is active lives on a thread (they nest), what that thread starts stays on it:
// Threads() is 1 and ForEach runs every task itself. For conversions too short to gain from
// the pool in a fresh process, which pays for starting the threads and for their fresh pages.
class OneThread {
  public:
    explicit OneThread(bool active);
    ~OneThread();
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;

  private:
    bool active_;
};

// Runs task(0) .. task(count - 1), spread over the pool's threads and the caller's, and returns
// when all are done. The first exception thrown by a task is rethrown here.
void ForEach(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace quorvan::parallel
