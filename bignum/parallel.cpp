// A pool of worker threads for the long products
// ===============================================
//
// The transforms of a long product are the bulk of a long conversion, and they split into
// independent parts (runs of a pass's butterflies and the pieces below them for every prime,
// ntt_lanes.cpp; halves, ntt_scalar.cpp), several for every thread. The pool is started on the
// first parallel step and kept for the process:
// one worker less than the threads the program asked for (as a rule the processors it may run
// on), so that the caller's thread is the last of them. With one thread there is no pool and
// nothing changes.
//
// A step (ForEach) hands out its tasks through an atomic counter; the caller takes tasks too and
// then waits for the workers' last ones. Steps come in quick succession (a product makes a dozen),
// so a worker spins for a moment after each before it sleeps: waking a sleeping thread costs
// more than a mid-sized step. One step runs at a time; a step started while
// another runs (another thread's conversion, or a task that splits again) runs on its caller.
// The counter holds the step in its high half, so that a worker late for one step can never
// claim a task of the next. Numbers too short to gain from the pool keep off it altogether
// (OneThread, at the fast routines' entry points): a fresh process does not even start it.

#include "bignum/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#define QUORVAN_POSIX_THREADS 1
#include <pthread.h>
#endif

namespace quorvan::parallel {
namespace {

// Far above the processors of any machine: the pool takes one thread a processor.
constexpr std::size_t kMaxThreads = 1024;
// Polls of a worker for the next step before it sleeps: up to a millisecond.
constexpr int kSpinPolls = 20000;

std::atomic<std::size_t> g_threads{1};
std::atomic<bool> g_poolStarted{false};

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// A step on the caller's thread alone, with the outcome of a shared one: every task runs, and
// the first exception is rethrown at the end.
void RunHere(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::exception_ptr error;
    for (std::size_t i = 0; i < count; ++i) {
        try {
            task(i);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

class Pool {
  public:
    explicit Pool(std::size_t threads) {
        const std::size_t workers = std::min(threads, kMaxThreads) - 1;
        while (workers_ < workers && StartWorker()) ++workers_;
    }

    std::size_t threads() const { return workers_ + 1; }

    void ForEach(std::size_t count, const std::function<void(std::size_t)>& task) {
        if (workers_ == 0 || count < 2 || busy_.exchange(true, std::memory_order_acquire)) {
            RunHere(count, task);
            return;
        }
        // The new step goes into next_ first: a worker still in the last step's claim loop can
        // then no longer claim anything, whatever it reads of the new count.
        const std::uint64_t step = ++step_;
        next_.store(step << 32, std::memory_order_relaxed);
        task_.store(&task, std::memory_order_relaxed);
        pending_.store(count, std::memory_order_relaxed);
        count_.store(count, std::memory_order_release);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            generation_.store(step, std::memory_order_release);
        }
        if (sleeping_.load(std::memory_order_acquire) > 0) wake_.notify_all();
        RunTasks(step);
        // The last tasks are the workers': wait, giving the processor up now and then in case
        // a worker waits for it.
        for (int polls = 1; pending_.load(std::memory_order_acquire) != 0; ++polls) {
            if (polls % 256 == 0) {
                std::this_thread::yield();
            } else {
                Relax();
            }
        }
        std::exception_ptr error = std::exchange(error_, nullptr);
        busy_.store(false, std::memory_order_release);
        if (error) std::rethrow_exception(error);
    }

  private:
    // Starts a worker that runs Work(); false when no more threads are to be had (or no memory):
    // the ones started will do. The worker's stack is set here, not taken from the process's
    // stack limit (which POSIX threads take by default: megabytes of address space a thread, or
    // too little under a small limit).
    bool StartWorker() {
#if defined(QUORVAN_POSIX_THREADS)
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        pthread_t thread;
        const bool started =
            pthread_attr_setstacksize(&attributes, kWorkerStackBytes) == 0 &&
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
            pthread_create(&thread, &attributes, &Pool::RunWorker, this) == 0;
        pthread_attr_destroy(&attributes);
        return started;
#else
        try {
            std::thread([this] { Work(); }).detach();
            return true;
        } catch (...) {
            return false;
        }
#endif
    }

#if defined(QUORVAN_POSIX_THREADS)
    static void* RunWorker(void* pool) {
        static_cast<Pool*>(pool)->Work();
        return nullptr;
    }
#endif

    // Takes tasks of step `step` until none is left. next_ holds the step in its high half and
    // the next task in its low half, so a worker late for a step can never take a task of the
    // next one.
    void RunTasks(std::uint64_t step) {
        for (;;) {
            std::uint64_t claim = next_.load(std::memory_order_acquire);
            for (;;) {
                if ((claim >> 32) != (step & 0xFFFFFFFFu)) return;
                // Acquire: a count of a new step comes with that step in next_ (the claim
                // below then fails).
                if ((claim & 0xFFFFFFFFu) >= count_.load(std::memory_order_acquire)) return;
                if (next_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
                    break;
                }
            }
            try {
                (*task_.load(std::memory_order_relaxed))(claim & 0xFFFFFFFFu);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!error_) error_ = std::current_exception();
            }
            pending_.fetch_sub(1, std::memory_order_acq_rel);
        }
    }

    void Work() {
        std::uint64_t seen = 0;
        for (;;) {
            for (int polls = 0;
                 generation_.load(std::memory_order_acquire) == seen && polls < kSpinPolls;
                 ++polls) {
                Relax();
            }
            if (generation_.load(std::memory_order_acquire) == seen) {
                std::unique_lock<std::mutex> lock(mutex_);
                sleeping_.fetch_add(1, std::memory_order_acq_rel);
                wake_.wait(lock,
                           [&] { return generation_.load(std::memory_order_acquire) != seen; });
                sleeping_.fetch_sub(1, std::memory_order_acq_rel);
            }
            seen = generation_.load(std::memory_order_acquire);
            RunTasks(seen);
        }
    }

    std::size_t workers_ = 0;        // started; they run as long as the process
    std::atomic<bool> busy_{false};  // a step runs
    std::mutex mutex_;  // orders a step's start with a worker going to sleep; guards error_
    std::condition_variable wake_;
    std::uint64_t step_ = 0;                    // steps started, written while busy_
    std::atomic<std::uint64_t> generation_{0};  // the step the workers are to join
    std::atomic<int> sleeping_{0};
    std::atomic<const std::function<void(std::size_t)>*> task_{nullptr};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::size_t> pending_{0};
    std::exception_ptr error_;
};

// Started on first use and never destroyed: its workers run until the process ends.
Pool& ThePool() {
    static Pool* pool = [] {
        auto* started = new Pool(g_threads.load(std::memory_order_relaxed));
        g_poolStarted.store(true, std::memory_order_release);
        return started;
    }();
    return *pool;
}

thread_local int t_oneThreadScopes = 0;

}  // namespace

void SetThreads(std::size_t count) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    count = 1;  // no threads to be had
#endif
    g_threads.store(std::max<std::size_t>(count, 1), std::memory_order_relaxed);
}

OneThread::OneThread(bool active) : active_(active) {
    if (active_) ++t_oneThreadScopes;
}

OneThread::~OneThread() {
    if (active_) --t_oneThreadScopes;
}

std::size_t ThreadsWanted() {
    if (g_poolStarted.load(std::memory_order_acquire)) return ThePool().threads();
    return std::min(g_threads.load(std::memory_order_relaxed), kMaxThreads);
}

bool PoolStarted() { return g_poolStarted.load(std::memory_order_acquire); }

std::size_t Threads() { return t_oneThreadScopes > 0 ? 1 : ThePool().threads(); }

void ForEach(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (t_oneThreadScopes > 0) return RunHere(count, task);
    ThePool().ForEach(count, task);
}

}  // namespace quorvan::parallel
