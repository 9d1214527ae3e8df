#include "cli/interrupts.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#endif

namespace quorvan::cli {

#if defined(__unix__) && !defined(__EMSCRIPTEN__)

namespace {

// The conversions' stack: many times what the deepest one takes (its divide and conquer is a
// few dozen calls deep), and no more, since it counts against a limit of the address space.
constexpr std::size_t kConvertingStackBytes = std::size_t{1} << 20;

constexpr int kInterrupts[] = {SIGINT, SIGTERM};

ResultOutput* g_output = nullptr;

void OnInterrupt(int signal) {
    g_output->WriteFinishedLinesAndStop();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

// Handles the interrupts that the process did not inherit as ignored (a shell starts background
// jobs with SIGINT ignored, and they stay so); `restore` puts the default action back.
void HandleInterrupts(bool restore) {
    for (const int signal : kInterrupts) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restore ? SIG_DFL : OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int other : kInterrupts) sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
}

struct Job {
    const std::function<int()>* convert;
    int status;
};

void* Convert(void* job) {
    auto* j = static_cast<Job*>(job);
    j->status = (*j->convert)();
    return nullptr;
}

}  // namespace

int RunInterruptibly(const std::function<int()>& convert, ResultOutput& output) {
    // The converting thread, and the engine's threads that it starts, never take the
    // interrupts: they come to this thread, which writes nothing but in OnInterrupt.
    sigset_t interrupts;
    sigset_t previous;
    sigemptyset(&interrupts);
    for (const int signal : kInterrupts) sigaddset(&interrupts, signal);
    pthread_sigmask(SIG_BLOCK, &interrupts, &previous);

    pthread_t thread;
    pthread_attr_t attributes;
    Job job{&convert, 1};
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        started = pthread_attr_setstacksize(&attributes, kConvertingStackBytes) == 0 &&
                  pthread_create(&thread, &attributes, Convert, &job) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return convert();
    }
    g_output = &output;
    HandleInterrupts(false);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_join(thread, nullptr);
    HandleInterrupts(true);
    return job.status;
}

#else

int RunInterruptibly(const std::function<int()>& convert, ResultOutput&) { return convert(); }

#endif

}  // namespace quorvan::cli
