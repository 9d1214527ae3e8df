// The memory that this process can still get, which the engine asks before a long conversion:
// what the system and the process's own limits leave (Linux, Windows, a WebAssembly module).
#pragma once

#include <string>

#include "engine/memory_budget.h"

namespace quorvan::system_memory {

// What the system and the process's own limits leave (memory_budget.h), and, when some of that
// could not be read (no /proc, no file descriptor free), what it was and why: the room then
// leaves that bound out.
struct MemoryReading {
    memory::Room room;
    std::string unread;  // the file that could not be read; empty when every one was
    int error = 0;       // errno of the failure
};

// On Linux the system's files are read under `root`, which stands for "/" (tests hand a
// directory of fake files): /proc/meminfo, /proc/self/statm, and the memory files of the
// process's control groups (a container's limit), found through /proc/self/cgroup and
// /proc/self/mountinfo. Elsewhere `root` is not used.
MemoryReading ReadAvailableMemory(const std::string& root = "");

// The room alone, for a program that has nowhere to say what could not be read.
memory::Room AvailableMemory();

}  // namespace quorvan::system_memory
