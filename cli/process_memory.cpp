// quorvan-convert's memory: fewer fresh pages
// ===========================================
//
// A long conversion writes hundreds of megabytes of fresh memory (texts, limbs, transforms), and
// the system gives each fresh 4 KB page on its first touch: on the virtual machines where this
// was measured, some 11 us a page, a third of a 10^7-digit conversion. Where the system offers
// transparent huge pages on request (Linux's "madvise" setting, the common default), one 2 MB
// page costs about what 25 small ones do. So blocks of kHugeBlockBytes and more are aligned to
// a huge page and their whole huge pages are offered for it; the tail of a block stays on small
// pages. A huge page is resident as a whole once touched, so shorter blocks, often partly used
// or soon freed, keep small pages: with 4 MB instead of 8 the peak of a 10^7-digit conversion
// grew by a tenth. Everything else, and every block on other systems, is plain malloc. Only this
// program does it: the engine's allocations are the caller's business (the window, the tests).
//
// For the same reason malloc keeps blocks below 8 MB in its heap, where a freed block serves the
// next one, instead of mapping each of them afresh (its default from 128 KB on), and gives memory
// back from 16 MB free on: a sixth fewer fresh pages for 10^6 digits, and a lower peak.

#include <cstdlib>
#include <new>

#include "engine/big_natural.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kHugeBlockBytes = 4 * kHugePageBytes;

#if defined(__GLIBC__)
constexpr int kMappedBlockBytes = 8 << 20;
constexpr int kTrimBytes = 16 << 20;

// Set before main, before the first allocation of any size matters. With freed blocks kept in
// the heap, the engine need not keep its transform buffers: freed, their pages take the
// result's text (10^5 digits 10 -> 2: a fifth fewer fresh pages).
const bool g_mallocTuned = [] {
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
    quorvan::big::SetKeptScratchBytes(0);
    return true;
}();
#endif

void* Allocate(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= kHugeBlockBytes) {
        void* block = nullptr;
        if (posix_memalign(&block, kHugePageBytes, size) != 0) return nullptr;
        // Advice only: where the system declines it, the block keeps small pages.
        madvise(block, size / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE);
        return block;
    }
#endif
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
