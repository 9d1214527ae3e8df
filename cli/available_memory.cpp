#include "cli/available_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/heap.h>
#include <malloc.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace quorvan::cli {

#ifdef _WIN32

std::uint64_t AvailableBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
    return std::min<std::uint64_t>(status.ullAvailPageFile, status.ullAvailVirtual);
}

#elif defined(__EMSCRIPTEN__)

// A WebAssembly module's memory grows on demand up to its maximum (4 GB, all that 32-bit
// addresses reach): what it may still grow by, and what its heap holds free. A host that refuses
// to grow it sooner makes an allocation fail, and the number is reported as not fitting.
std::uint64_t AvailableBytes() {
    const std::uint64_t unclaimed = emscripten_get_heap_max() - emscripten_get_heap_size();
    // mallinfo counts in ints: free bytes past 2 GB come back as unsigned.
    const std::uint64_t freeInHeap = static_cast<std::uint32_t>(mallinfo().fordblks);
    return unclaimed + freeInHeap;
}

#elif defined(__linux__)

namespace {

// MemAvailable plus SwapFree from /proc/meminfo: what can be had without ending other programs.
// The system lends more than that (it overcommits) and ends a process that then touches it.
std::uint64_t SystemAvailable() {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (meminfo == nullptr) return UINT64_MAX;
    std::uint64_t available = UINT64_MAX;
    std::uint64_t swapFree = 0;
    char line[256];
    while (std::fgets(line, sizeof line, meminfo)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1)
            available = kilobytes << 10;
        if (std::sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1) swapFree = kilobytes << 10;
    }
    std::fclose(meminfo);
    return available == UINT64_MAX ? available : available + swapFree;
}

// What a limit of the process (ulimit -v, ulimit -d) leaves beside `used` pages.
std::uint64_t LimitLeft(int resource, unsigned long long usedPages) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    const std::uint64_t used = usedPages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t AvailableBytes() {
    std::uint64_t available = SystemAvailable();
    unsigned long long size = 0;
    unsigned long long resident = 0;
    unsigned long long shared = 0;
    unsigned long long text = 0;
    unsigned long long library = 0;
    unsigned long long data = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text,
                        &library, &data) == 6) {
            available = std::min(available, LimitLeft(RLIMIT_AS, size));
            available = std::min(available, LimitLeft(RLIMIT_DATA, data));
        }
        std::fclose(statm);
    }
    return available;
}

#else

std::uint64_t AvailableBytes() { return UINT64_MAX; }

#endif

}  // namespace quorvan::cli
