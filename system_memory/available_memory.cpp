#include "system_memory/available_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/heap.h>
#include <malloc.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace quorvan::system_memory {

#ifdef _WIN32

MemoryReading ReadAvailableMemory() {
    MemoryReading reading;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        reading.room.addressSpace = status.ullAvailVirtual;
        reading.room.memory = status.ullAvailPageFile;
    }
    return reading;
}

#elif defined(__EMSCRIPTEN__)

// A WebAssembly module's memory grows on demand up to its maximum (4 GB, all that 32-bit
// addresses reach): what it may still grow by, and what its heap holds free. A host that refuses
// to grow it sooner makes an allocation fail, and the number is reported as not fitting.
MemoryReading ReadAvailableMemory() {
    const std::uint64_t unclaimed = emscripten_get_heap_max() - emscripten_get_heap_size();
    // mallinfo counts in ints: free bytes past 2 GB come back as unsigned.
    const std::uint64_t freeInHeap = static_cast<std::uint32_t>(mallinfo().fordblks);
    MemoryReading reading;
    reading.room.addressSpace = reading.room.memory = unclaimed + freeInHeap;
    return reading;
}

#elif defined(__linux__)

namespace {

// MemAvailable plus SwapFree from /proc/meminfo: what can be had without ending other programs.
// The system lends more than that (it overcommits) and ends a process that then touches it.
bool ReadSystemAvailable(std::uint64_t& available) {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (meminfo == nullptr) return false;
    std::uint64_t memAvailable = UINT64_MAX;
    std::uint64_t swapFree = 0;
    char line[256];
    while (std::fgets(line, sizeof line, meminfo)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            memAvailable = kilobytes << 10;
        }
        if (std::sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1) swapFree = kilobytes << 10;
    }
    std::fclose(meminfo);
    available = memAvailable == UINT64_MAX ? memAvailable : memAvailable + swapFree;
    return true;
}

// Bytes free in malloc's heap: counted in what the process holds, yet to be had without growing
// it (a line read through a pipe leaves the blocks it grew through).
std::uint64_t FreeInHeap() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

// The soft limit of `resource`, or UINT64_MAX.
std::uint64_t Limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return limit.rlim_cur;
}

}  // namespace

MemoryReading ReadAvailableMemory() {
    MemoryReading reading;
    if (!ReadSystemAvailable(reading.room.memory)) {
        reading.unread = "/proc/meminfo";
        reading.error = errno;
    }
    // ulimit -v bounds the address space, ulimit -d the data (the heap and the blocks mapped
    // for it); what they leave depends on what the process holds already.
    const std::uint64_t spaceLimit = Limit(RLIMIT_AS);
    const std::uint64_t dataLimit = Limit(RLIMIT_DATA);
    if (spaceLimit == UINT64_MAX && dataLimit == UINT64_MAX) return reading;
    unsigned long long pages[6] = {};  // size, resident, shared, text, library, data
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr ||
        std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2],
                    &pages[3], &pages[4], &pages[5]) != 6) {
        reading.unread = "/proc/self/statm";
        reading.error = statm == nullptr ? errno : EIO;
        if (statm != nullptr) std::fclose(statm);
        return reading;
    }
    std::fclose(statm);
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t reusable = FreeInHeap();
    const auto left = [page, reusable](std::uint64_t limit, unsigned long long used) {
        if (limit == UINT64_MAX) return limit;
        return limit - std::min<std::uint64_t>(limit, used * page) + reusable;
    };
    reading.room.addressSpace = std::min(left(spaceLimit, pages[0]), left(dataLimit, pages[5]));
    return reading;
}

#else

MemoryReading ReadAvailableMemory() { return {}; }

#endif

memory::Room AvailableMemory() { return ReadAvailableMemory().room; }

}  // namespace quorvan::system_memory
