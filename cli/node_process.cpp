#include "cli/node_process.h"

#include <cstddef>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The bytes of the arguments after node's own and the script's, each ended by a zero byte, into
// `buffer` when they fit in `size`; returns their count of bytes, or -1 when /proc/self/cmdline
// cannot be read or does not match what node was given.
// clang-format off
EM_JS(int, quorvan_raw_arguments, (char* buffer, int size), {
    var raw;
    try {
        raw = require("fs").readFileSync("/proc/self/cmdline");
    } catch (e) {
        return -1;
    }
    var starts = [0];
    for (var i = 0; i < raw.length; ++i) {
        if (raw[i] == 0 && i + 1 < raw.length) starts.push(i + 1);
    }
    var skipped = 2 + process.execArgv.length;
    if (raw.length == 0 || raw[raw.length - 1] != 0 ||
        starts.length - skipped != process.argv.length - 2) {
        return -1;
    }
    var own = raw.subarray(skipped < starts.length ? starts[skipped] : raw.length);
    if (own.length <= size) HEAPU8.set(own, buffer);
    return own.length;
});

EM_JS(void, quorvan_pause_for_stream, (), {
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
});

EM_JS(void, quorvan_end_by_broken_pipe, (), {
    // A listener added and removed puts the default action back in place of node's SIG_IGN.
    process.on("SIGPIPE", function() {});
    process.removeAllListeners("SIGPIPE");
    process.kill(process.pid, "SIGPIPE");
});
// clang-format on
#endif

namespace quorvan::cli {

RawArguments::RawArguments(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
    const int size = quorvan_raw_arguments(nullptr, 0);
    if (size >= 0) {
        bytes_.resize(static_cast<std::size_t>(size) + 1);
        quorvan_raw_arguments(bytes_.data(), size);
        pointers_.push_back(argv[0]);
        for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
            pointers_.push_back(bytes_.data() + at);
            while (bytes_[at] != '\0') ++at;
            ++at;
        }
        pointers_.push_back(nullptr);
        if (pointers_.size() == static_cast<std::size_t>(argc) + 1) return;
        pointers_.clear();
    }
#endif
    pointers_.assign(argv, argv + argc + 1);
}

void EndByBrokenPipe() {
#if defined(__EMSCRIPTEN__)
    quorvan_end_by_broken_pipe();
#endif
}

void PauseForStream() {
#if defined(__EMSCRIPTEN__)
    quorvan_pause_for_stream();
#endif
}

}  // namespace quorvan::cli
