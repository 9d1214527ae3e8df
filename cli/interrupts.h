// How quorvan-convert runs its conversions: on a thread of their own, so that they have the stack
// they need whatever the process's stack limit (ulimit -s), while the program's first thread
// waits for them and for SIGINT and SIGTERM. Either signal writes out the result lines already
// converted, never part of one, and ends the process by that signal, as the shell expects.
#pragma once

#include <functional>

#include "cli/result_output.h"

namespace quorvan::cli {

// Runs `convert` and returns its exit status. Where no thread can be started (or the system has
// none), `convert` runs on the calling thread and the signals keep their default action.
int RunInterruptibly(const std::function<int()>& convert, ResultOutput& output);

}  // namespace quorvan::cli
