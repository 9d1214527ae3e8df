#include "cli/waiting_io.h"

#include <cerrno>

#include "cli/node_process.h"

#if defined(__unix__) || defined(__APPLE__)
#include <poll.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace quorvan::cli {
namespace {

// After EAGAIN: waits until `fd` can be read or written. False, with errno set, when poll fails;
// a descriptor that is ready with an error (a pipe closed at the other end) makes the next read
// or write tell it.
bool WaitFor(int fd, bool toWrite) {
#if defined(__EMSCRIPTEN__)
    (void)fd;
    (void)toWrite;
    PauseForStream();
    return true;
#elif defined(__unix__) || defined(__APPLE__)
    pollfd descriptor{fd, static_cast<short>(toWrite ? POLLOUT : POLLIN), 0};
    for (;;) {
        const int ready = poll(&descriptor, 1, -1);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
#else
    (void)fd;
    (void)toWrite;
    return false;
#endif
}

bool MustWait() { return errno == EAGAIN || errno == EWOULDBLOCK; }

#if defined(__GLIBC__) || defined(__EMSCRIPTEN__)
#define QUORVAN_COOKIE_STREAMS 1
ssize_t WriteToDescriptor(void* fd, const char* data, std::size_t size) {
    return WriteWaiting(*static_cast<int*>(fd), data, size) ? static_cast<ssize_t>(size) : -1;
}
#endif

}  // namespace

ssize_t ReadWaiting(int fd, char* data, std::size_t size) {
    for (;;) {
        const auto got = read(fd, data, size);
        if (got >= 0 || (errno != EINTR && !(MustWait() && WaitFor(fd, false)))) return got;
    }
}

bool WriteWaiting(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto written = write(fd, data, size);
        if (written < 0 && (errno == EINTR || (MustWait() && WaitFor(fd, true)))) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::FILE* WaitingStream(int fd, std::FILE* fallback) {
#if defined(QUORVAN_COOKIE_STREAMS)
    static int descriptor;
    descriptor = fd;
    std::FILE* stream =
        fopencookie(&descriptor, "w", {nullptr, WriteToDescriptor, nullptr, nullptr});
    if (stream == nullptr) return fallback;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
#else
    (void)fd;
    return fallback;
#endif
}

}  // namespace quorvan::cli
