// What fresh memory costs a process on this machine: maps a block, offers it huge pages and
// writes one byte a page on 1, 2, 4, ... threads, each part of it on a thread of its own, after
// some idle seconds (a virtual machine's host may take back what the system left free) and again
// at once (pages that the system has just had back from the last round).
//   fresh_memory [MB] [MAX_THREADS] [IDLE_SECONDS]      defaults: 1024 8 5
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Seconds to make `bytes` of fresh memory resident on `threads` threads.
double TouchSeconds(std::size_t bytes, std::size_t threads) {
    const auto start = std::chrono::steady_clock::now();
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    auto* block = static_cast<volatile char*>(mapped);
    madvise(mapped, bytes, MADV_HUGEPAGE);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back([=] {
            for (std::size_t i = bytes / threads * t; i < bytes / threads * (t + 1); i += 4096) {
                block[i] = 1;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    munmap(mapped, bytes);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t maxThreads = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
    const unsigned idle = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 5;
    const std::size_t bytes = megabytes << 20;
    std::printf("threads  after %u s idle: s   GB/s   at once: s   GB/s\n", idle);
    for (std::size_t threads = 1; threads <= maxThreads; threads *= 2) {
        std::this_thread::sleep_for(std::chrono::seconds(idle));
        const double cold = TouchSeconds(bytes, threads);
        const double warm = TouchSeconds(bytes, threads);
        std::printf("%7zu  %20.3f %6.2f  %11.3f %6.2f\n", threads, cold, bytes / cold / 1e9, warm,
                    bytes / warm / 1e9);
    }
}
