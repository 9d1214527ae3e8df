// The work of quorvan-convert once its arguments are parsed: each number is checked as the
// window's change check would check it in base FROM, converted with the same legs as a base
// change in the window, and printed exactly as the number field would show it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/result_output.h"

namespace quorvan::cli {

struct Options {
    bool group = false;
    int from = 0;
    int to = 0;
    std::vector<const char*> numbers;  // none: read numbers from the input, one per line
    // Where given: makes `bytes` of room from `room` on resident at once, ahead of a long line
    // that the input is read into (the process's own way, on its threads).
    void (*prepareRoom)(char* room, std::size_t bytes) = nullptr;
};

// Converts the numbers of `options`, or every line read from file descriptor `in` when there are
// none, and writes each result as a line of `out`. A number that is refused or does not fit in
// memory gets a message on `err` naming its line or argument, and the next one goes on; a failed
// write or read ends the run. Returns the exit status: 0 when every number was converted and
// written, else 1.
int Run(const Options& options, int in, ResultOutput& out, std::FILE* err);

// Writes `text` to file descriptor `out` and reports a failed write on `err`; true when all of it
// was written.
bool WriteText(int out, std::string_view text, std::FILE* err);

}  // namespace quorvan::cli
