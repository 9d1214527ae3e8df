// The memory that this process can still get, which the engine asks before a long conversion:
// what the system and the process's own limits leave (Linux, Windows, a WebAssembly module).
#pragma once

#include "engine/memory_budget.h"

namespace quorvan::system_memory {

// What the system and the process's own limits leave (memory_budget.h), and, when some of that
// could not be read (no /proc, no file descriptor free), what it was and why: the room then
// leaves that bound out.
struct MemoryReading {
    memory::Room room;
    const char* unread = nullptr;  // the file that could not be read
    int error = 0;                 // errno of the failure
};
MemoryReading ReadAvailableMemory();

// The room alone, for a program that has nowhere to say what could not be read.
memory::Room AvailableMemory();

}  // namespace quorvan::system_memory
