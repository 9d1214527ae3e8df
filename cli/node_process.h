// What quorvan-convert compiled to WebAssembly does to behave under node as the native program
// does. Elsewhere these do nothing.
#pragma once

#include <vector>

namespace quorvan::cli {

// The program's arguments as the bytes they were given. Node hands a module its arguments
// decoded as UTF-8, with every byte that is not UTF-8 turned into U+FFFD; on Linux,
// /proc/self/cmdline still holds them as given. Where it cannot be read, argv as it came.
class RawArguments {
  public:
    RawArguments(int argc, char** argv);
    char** argv() { return pointers_.data(); }

  private:
    std::vector<char> bytes_;
    std::vector<char*> pointers_;
};

// Node ignores SIGPIPE, so a write to a closed pipe fails with EPIPE where a native program ends
// by that signal: this ends the process by it, as the native one. Returns only where it cannot.
void EndByBrokenPipe();

// Node has no poll for a program's descriptors: a stream that cannot be read or written at once
// (EAGAIN, a non-blocking pipe) is tried again after this pause of a millisecond, in which node
// sleeps rather than spins. Elsewhere this does nothing.
void PauseForStream();

}  // namespace quorvan::cli
