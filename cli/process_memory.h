// quorvan-convert's own memory management (process_memory.cpp): malloc's settings, huge pages.
#pragma once

#include <cstddef>

namespace quorvan::cli {

// malloc's settings for long numbers (process_memory.cpp), made before the first conversion:
// blocks below 8 MB stay in the heap, where a freed one serves the next. With them the engine
// need not keep its transform buffers between numbers: freed, their pages take the result's text.
void TuneAllocator();

// Before a number of `length` digits of `base` is converted: offers huge pages for the part of
// the heap that a long one's conversion is about to use.
void PrepareHeapFor(std::size_t length, int base);

// After each such conversion: the blocks taken from then on are left to fill as they are used.
void ConversionEnded();

// Makes `bytes` of memory from `room` on resident on the engine's threads together (the room
// that the input's next bytes are read into); nothing on one thread or another system.
void PopulateRoom(char* room, std::size_t bytes);

}  // namespace quorvan::cli
