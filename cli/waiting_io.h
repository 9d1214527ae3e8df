// Reads and writes of quorvan-convert's standard streams that wait for them. A parent may hand
// its children a pipe or a terminal set non-blocking (some event loops leave theirs that way),
// where a read or a write that cannot be done at once fails with EAGAIN: these wait until the
// descriptor is ready (poll; under node, which has none for them, a pause) and go on, as on a
// blocking one. An interrupted call is made again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

namespace quorvan::cli {

// Reads up to `size` bytes of `fd` into `data`, as read() does: the count (0 at the end), or -1
// with errno set.
ssize_t ReadWaiting(int fd, char* data, std::size_t size);

// Writes all `size` bytes of `data` to `fd`. False when a write failed; errno says why (EIO for
// a write that wrote nothing). Makes no system calls but write and poll, allocates nothing: a
// signal handler may call it.
bool WriteWaiting(int fd, const char* data, std::size_t size);

// A stream of `fd` that writes every message at once and waits as WriteWaiting does, for
// standard error; `fallback` where the C library makes no such stream.
std::FILE* WaitingStream(int fd, std::FILE* fallback);

}  // namespace quorvan::cli
