#include "cli/result_output.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "cli/waiting_io.h"
#if defined(__unix__) || defined(__APPLE__)
#include <time.h>
#endif

namespace quorvan::cli {
namespace {

// Many short lines into a file go out in few writes; a longer line goes out directly.
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

void Pause() {
#if defined(__unix__) || defined(__APPLE__)
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
#else
    std::this_thread::yield();
#endif
}

}  // namespace

ResultOutput::ResultOutput(int fd, bool eachLineAtOnce)
    : fd_(fd), eachLineAtOnce_(eachLineAtOnce), buffer_(new (std::nothrow) char[kBufferBytes]) {
    if (buffer_) capacity_ = kBufferBytes;
}

bool ResultOutput::WantsEachLineAtOnce(int fd) {
#if defined(__EMSCRIPTEN__)
    // Under node an interrupt ends the module at once, with whatever it holds unwritten.
    (void)fd;
    return true;
#else
    struct stat status {};
    return fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
#endif
}

bool ResultOutput::WriteLine(std::string_view line) {
    Begin();
    bool written = true;
    if (line.size() < capacity_ - used_) {
        std::memcpy(buffer_.get() + used_, line.data(), line.size());
        buffer_[used_ + line.size()] = '\n';
        used_ += line.size() + 1;
        if (eachLineAtOnce_) written = WriteOut(buffer_.get(), std::exchange(used_, 0));
    } else {
        written = WriteOut(buffer_.get(), std::exchange(used_, 0)) &&
                  WriteOut(line.data(), line.size()) && WriteOut("\n", 1);
    }
    End();
    return written;
}

bool ResultOutput::Flush() {
    Begin();
    const bool written = WriteOut(buffer_.get(), std::exchange(used_, 0));
    End();
    return written;
}

void ResultOutput::WriteFinishedLinesAndStop() {
    for (;;) {
        int expected = kIdle;
        if (state_.compare_exchange_strong(expected, kStopped, std::memory_order_acq_rel)) break;
        if (expected == kStopped) return;
        Pause();  // a line is being written: it goes out whole
    }
    WriteOut(buffer_.get(), std::exchange(used_, 0));
}

void ResultOutput::Begin() {
    int expected = kIdle;
    if (state_.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) return;
    // Stopped: the process is about to end on an interrupt, after the lines written so far.
    for (;;) Pause();
}

bool ResultOutput::WriteOut(const char* data, std::size_t size) {
    return WriteWaiting(fd_, data, size);
}

}  // namespace quorvan::cli
