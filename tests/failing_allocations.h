// A replacement of operator new that fails a chosen allocation, for the tests of running out of
// memory. Include it in one file of a test program only: it defines the program's operator new.
#pragma once

#include <cstdlib>
#include <new>

namespace quorvan::test {
// How many allocations succeed before one fails; -1: none fails. After the failure it is -1 again,
// like a single large request refused.
inline long g_allocationsLeft = -1;
}  // namespace quorvan::test

void* operator new(std::size_t size) {
    long& left = quorvan::test::g_allocationsLeft;
    if (left == 0) {
        left = -1;
        throw std::bad_alloc();
    }
    if (left > 0) --left;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
