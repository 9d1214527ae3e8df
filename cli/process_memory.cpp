// quorvan-convert's memory: fewer fresh pages
// ===========================================
//
// A long conversion writes hundreds of megabytes of fresh memory (texts, limbs, transforms), and
// the system gives each fresh 4 KB page on its first touch, at a cost that is a large share of a
// long conversion. Where the system offers transparent huge pages on request (Linux's "madvise"
// setting, the common default), one 2 MB page costs about what a few dozen small ones do. So
// blocks of kHugeBlockBytes and more are aligned to a huge page and their whole huge pages are
// offered for it; the tail of a block stays on small pages. A huge page is resident as a whole
// once touched, so shorter blocks, often partly used or soon freed, keep small pages (a lower
// threshold raises the peak of long conversions). While a number is converted on the pool, such
// a block's pages are made resident by all its threads at once, as soon as the block is taken:
// the thread that took it would otherwise meet each fresh page alone, and the system clears
// them faster side by side. The room a long line of the input is read into is made resident the
// same way, a step ahead of the reading (PopulateRoom, called by the line reader). Everything
// else, and every block on other systems, is plain malloc.
// Only this program does it: the engine's allocations are the caller's business (the window, the
// tests).
//
// For the same reason malloc keeps blocks below 8 MB in its heap, where a freed block serves the
// next one, instead of mapping each of them afresh (its default from 128 KB on), and gives memory
// back from 16 MB free on: fewer fresh pages, and a lower peak.
//
// The heap itself is made of small pages, and a number of some 10^5 digits spends a good part of
// its process touching them. So before a long number (from 2^18 bits on) is converted, the
// heap's next bytes, about three a bit of the number (what the conversions measured used of it),
// are offered huge pages once: that heap gets one fault a 2 MB page. The free top of the heap is
// taken up to the next huge-page boundary by a block that stays allocated and is never written
// (so none of its pages becomes resident); blocks then stretch the heap over the bytes wanted,
// which are advised and freed again; the trim threshold grows by them, so that they stay in the
// heap. The peak grows by what the huge pages leave unused, which is why a number shorter than
// 2^18 bits keeps small pages. The measurements behind these choices are in
// docs/benchmarks.md ("Whole quorvan-convert processes").

#include "cli/process_memory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>

#include "bignum/parallel.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

[[maybe_unused]] std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t step) {
    return (value + step - 1) / step * step;
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kHugeBlockBytes = 4 * kHugePageBytes;
#endif

#if defined(__GLIBC__)
constexpr int kMappedBlockBytes = 8 << 20;
constexpr int kTrimBytes = 16 << 20;

#endif

#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
#define QUORVAN_HUGE_HEAP 1
constexpr double kHugeHeapMinBits = 1 << 18;
constexpr double kHeapBytesPerBit = 3;
// Long numbers gain little more from a larger huge-page heap, and it raises the peak.
constexpr std::size_t kMaxHugeHeapBytes = std::size_t{8} << 20;
// The blocks that stretch the heap: below kMappedBlockBytes, so that malloc takes them from it.
constexpr std::size_t kStretchBytes = std::size_t{4} << 20;
// malloc's chunk header before a block, and its smallest chunk.
constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
constexpr std::uintptr_t kMinFiller = 64;

// The block that moved the heap to a huge-page boundary (never freed). Volatile: the compiler
// would drop an allocation that nothing reads.
void* volatile g_heapFiller = nullptr;

// Offers huge pages for the heap's next `bytes` (see the top of this file).
void OfferHugeHeap(std::size_t bytes) {
    const void* end = sbrk(0);
    if (end == reinterpret_cast<void*>(-1)) return;
    // The free top chunk ends at the break; the next block of the heap starts a header after it.
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(end) - mallinfo2().keepcost;
    std::uintptr_t boundary = RoundUp(top + kChunkHeader, kHugePageBytes);
    if (boundary - kChunkHeader - top < kMinFiller) boundary += kHugePageBytes;
    // Never freed nor written: it only moves the heap's next block to the boundary. Should
    // malloc take it from elsewhere, the blocks below start short of the boundary, and only the
    // huge pages whole within them are advised.
    g_heapFiller = std::malloc(boundary - kChunkHeader - top - kChunkHeader);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimBytes + bytes));
    void* blocks[kMaxHugeHeapBytes / kStretchBytes + 1];
    std::size_t count = 0;
    std::size_t stretched = 0;
    while (stretched < bytes && count < std::size(blocks)) {
        void* block = std::malloc(kStretchBytes);
        if (block == nullptr) break;
        blocks[count++] = block;
        stretched += kStretchBytes;
    }
    if (count > 0) {
        const auto first = reinterpret_cast<std::uintptr_t>(blocks[0]);
        const std::uintptr_t start = RoundUp(first, kHugePageBytes);
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(blocks[count - 1]);
        // Contiguous blocks only, as a heap that grows by the break gives them.
        if (last == first + (count - 1) * (kStretchBytes + kChunkHeader)) {
            const std::uintptr_t stop = std::min<std::uintptr_t>(
                (last + kStretchBytes) / kHugePageBytes * kHugePageBytes, start + bytes);
            if (stop > start) madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
        }
    }
    while (count > 0) std::free(blocks[--count]);
}
#endif

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Set while a number is converted. A conversion fills every long block it takes; outside it, a
// line being read may reserve far more than it fills (the rest of a file).
std::atomic<bool> g_populateBlocks{false};

bool ConversionRunning() { return g_populateBlocks.load(std::memory_order_relaxed); }

// Makes the pages of [begin, begin + bytes) resident on the pool's threads together, each a run
// of whole huge pages (see the top of this file).
void PopulateOnThreads(char* begin, std::size_t bytes) noexcept {
    // Starts the pool, as the conversion is about to (one that stays on one thread has 1 here).
    const std::size_t threads = quorvan::parallel::Threads();
    if (threads < 2 || bytes < 2 * kHugePageBytes) return;
    const std::size_t pageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto first = RoundUp(reinterpret_cast<std::uintptr_t>(begin), pageBytes);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / pageBytes * pageBytes;
    if (last <= first) return;
    const std::size_t tasks = std::min(threads, (last - first) / kHugePageBytes);
    // Task k's run starts at boundary k: huge-page boundaries between the first and the last.
    const auto boundary = [&](std::size_t k) {
        if (k == 0) return first;
        if (k == tasks) return last;
        return RoundUp(first + (last - first) / tasks * k, kHugePageBytes);
    };
    try {
        quorvan::parallel::ForEach(tasks, [&](std::size_t k) {
            // Advice only: where the system declines it, the pages come on first touch.
            madvise(reinterpret_cast<void*>(boundary(k)), boundary(k + 1) - boundary(k),
                    MADV_POPULATE_WRITE);
        });
    } catch (...) {  // the memory is there; only its pages come later
    }
}
#else
[[maybe_unused]] bool ConversionRunning() { return false; }
[[maybe_unused]] void PopulateOnThreads(char*, std::size_t) noexcept {}
#endif

void* Allocate(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= kHugeBlockBytes) {
        void* block = nullptr;
        if (posix_memalign(&block, kHugePageBytes, size) != 0) return nullptr;
        // Advice only: where the system declines it, the block keeps small pages.
        const std::size_t pages = size / kHugePageBytes;
        madvise(block, pages * kHugePageBytes, MADV_HUGEPAGE);
        if (ConversionRunning()) {
            PopulateOnThreads(static_cast<char*>(block), pages * kHugePageBytes);
        }
        return block;
    }
#endif
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace quorvan::cli {

void TuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
    // One heap for every thread: a thread's own heap reserves 64 MB of address space at once
    // (counted against ulimit -v), and the heap's huge pages (below) are offered on this one.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void PrepareHeapFor(std::size_t length, int base) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    g_populateBlocks.store(true, std::memory_order_relaxed);
#endif
#if defined(QUORVAN_HUGE_HEAP)
    static bool offered = false;
    const double bits = static_cast<double>(length) * std::log2(static_cast<double>(base));
    if (offered || bits < kHugeHeapMinBits) return;
    offered = true;
    const std::uintptr_t wanted =
        RoundUp(static_cast<std::uintptr_t>(bits * kHeapBytesPerBit), kHugePageBytes);
    OfferHugeHeap(std::min<std::size_t>(wanted, kMaxHugeHeapBytes));
#else
    (void)length;
    (void)base;
#endif
}

void PopulateRoom(char* room, std::size_t bytes) { PopulateOnThreads(room, bytes); }

void ConversionEnded() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    g_populateBlocks.store(false, std::memory_order_relaxed);
#endif
}

}  // namespace quorvan::cli

void* operator new(std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// The forms that return null rather than throw: their blocks are freed by the operators above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
