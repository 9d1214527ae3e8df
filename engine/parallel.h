// A small pool of worker threads for the long products' transforms. See parallel.cpp.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvan::parallel {

// Threads that can work on one conversion: the caller's and the pool's workers (1: no pool, as
// on a machine or under an affinity mask with one processor).
std::size_t Threads();

// Runs task(0) .. task(count - 1), spread over the pool's threads and the caller's, and returns
// when all are done. The first exception thrown by a task is rethrown here.
void ForEach(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace quorvan::parallel
