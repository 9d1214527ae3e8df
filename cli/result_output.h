// quorvan-convert's result lines on their way out. A line is written whole or not at all: into a
// buffer that is written out when it fills (a regular file), or written out at once (a pipe, a
// terminal, a socket: whoever waits for a line gets it as soon as it is converted). When the
// program is interrupted, another thread writes out the buffered lines and stops the writer, so
// that the output ends after the last whole line (interrupts.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

namespace quorvan::cli {

class ResultOutput {
  public:
    // Writes to file descriptor `fd`; `eachLineAtOnce`: every line is written out as it comes.
    ResultOutput(int fd, bool eachLineAtOnce);
    ResultOutput(const ResultOutput&) = delete;
    ResultOutput& operator=(const ResultOutput&) = delete;

    // Whether the lines to `fd` are best written out at once: anything but a regular file (and
    // under node, everything).
    static bool WantsEachLineAtOnce(int fd);

    // Appends `line` and a line feed. False when a write failed; errno says why.
    bool WriteLine(std::string_view line);
    // Writes out the buffered lines. False when a write failed; errno says why.
    bool Flush();

    // For the thread that ends the program on an interrupt (not the writer's): waits until no
    // line is being written, stops the writer for good (a later WriteLine waits for the end of
    // the process) and writes out the buffered lines. Makes no system calls but write, poll and
    // nanosleep, allocates nothing: a signal handler may call it.
    void WriteFinishedLinesAndStop();

  private:
    enum State { kIdle, kWriting, kStopped };

    void Begin();
    void End() { state_.store(kIdle, std::memory_order_release); }
    bool WriteOut(const char* data, std::size_t size);

    int fd_;
    bool eachLineAtOnce_;
    std::unique_ptr<char[]> buffer_;  // none: every line is written out directly
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;  // bytes of whole lines in the buffer
    std::atomic<int> state_{kIdle};
};

}  // namespace quorvan::cli
