// quorvan-convert's own memory management (process_memory.cpp): malloc's settings, huge pages.
#pragma once

#include <cstddef>

namespace quorvan::cli {

// Before a number of `length` digits of `base` is converted: offers huge pages for the part of
// the heap that a long one's conversion is about to use.
void PrepareHeapFor(std::size_t length, int base);

}  // namespace quorvan::cli
