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
// so an idle worker looks for the next one for a moment before it sleeps on a condition
// variable, and so does a caller whose last tasks are on other threads: a thread that waits
// never holds a processor for long, which on a loaded machine may be the one that the thread it
// waits for needs. Steps may run at once and nest (another thread's conversion, a task that
// splits again): a worker joins the newest with tasks left, and each caller takes the tasks of
// its own step. Numbers too short to gain from the pool keep off it altogether (OneThread, at the
// fast routines' entry points): a fresh process does not even start it.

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

// Polls of a waiting thread before it sleeps: some tens of microseconds, the time between the
// steps of a long product, which costs less than waking the thread again.
constexpr int kSpinPolls = 3000;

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
        if (workers_ == 0 || count < 2) {
            RunHere(count, task);
            return;
        }
        Step step(task, count);
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Open(step);
            generation_.fetch_add(1, std::memory_order_release);
            wake = sleeping_ > 0;
        }
        if (wake) {
            // As many as the step has tasks for besides the caller's.
            if (count - 1 >= workers_) {
                wake_.notify_all();
            } else {
                for (std::size_t k = 1; k < count; ++k) wake_.notify_one();
            }
        }
        std::exception_ptr error = RunTasks(step);
        // Every task is taken: no worker joins the step from now on. Those in it run their
        // last tasks; wait for them, for a moment on the processor, then asleep.
        std::unique_lock<std::mutex> lock(mutex_);
        if (step.open) Close(step);
        if (error && !step.error) step.error = error;
        if (step.joined.load(std::memory_order_relaxed) != 0) {
            lock.unlock();
            for (int polls = 0;
                 step.joined.load(std::memory_order_acquire) != 0 && polls < kSpinPolls; ++polls) {
                Relax();
            }
            lock.lock();
            step.waiting = true;
            done_.wait(lock, [&] { return step.joined.load(std::memory_order_relaxed) == 0; });
        }
        error = std::exchange(step.error, nullptr);
        lock.unlock();
        if (error) std::rethrow_exception(error);
    }

  private:
    // A ForEach under way, on its caller's stack. Its workers join it under mutex_ while it is
    // open (in the list of steps with tasks left) and leave it under mutex_; the caller returns
    // once it has closed the step and none is left in it, so no worker touches a finished step.
    struct Step {
        Step(const std::function<void(std::size_t)>& t, std::size_t c) : task(t), count(c) {}
        const std::function<void(std::size_t)>& task;
        const std::size_t count;
        std::atomic<std::size_t> next{0};  // the next task to take
        std::atomic<int> joined{0};        // workers in the step; written under mutex_
        bool open = false;                 // in the list; under mutex_
        bool waiting = false;              // the caller sleeps on done_; under mutex_
        std::exception_ptr error;          // the first a worker caught; under mutex_
        Step* newer = nullptr;
        Step* older = nullptr;
    };

    void Open(Step& step) {
        step.open = true;
        step.older = newest_;
        if (newest_ != nullptr) newest_->newer = &step;
        newest_ = &step;
    }

    void Close(Step& step) {
        step.open = false;
        if (step.older != nullptr) step.older->newer = step.newer;
        if (step.newer != nullptr) {
            step.newer->older = step.older;
        } else {
            newest_ = step.older;
        }
        step.newer = step.older = nullptr;
    }

    // The newest open step with tasks left, under mutex_; the ones found without are closed.
    Step* FindStep() {
        Step* step = newest_;
        while (step != nullptr) {
            Step* older = step->older;
            if (step->next.load(std::memory_order_relaxed) < step->count) return step;
            Close(*step);
            step = older;
        }
        return nullptr;
    }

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

    // Takes the step's tasks until none is left; returns the first exception of its tasks.
    static std::exception_ptr RunTasks(Step& step) {
        std::exception_ptr error;
        for (;;) {
            const std::size_t i = step.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= step.count) return error;
            try {
                step.task(i);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
        }
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Step* step = FindStep();
            if (step == nullptr) {
                // Steps come in quick succession (a product makes a dozen): look for the next
                // for a moment before sleeping, as waking a sleeping thread costs more than a
                // mid-sized step.
                const std::uint64_t seen = generation_.load(std::memory_order_relaxed);
                lock.unlock();
                for (int polls = 0;
                     generation_.load(std::memory_order_acquire) == seen && polls < kSpinPolls;
                     ++polls) {
                    Relax();
                }
                lock.lock();
                if (generation_.load(std::memory_order_relaxed) == seen && FindStep() == nullptr) {
                    ++sleeping_;
                    wake_.wait(lock,
                               [&] { return generation_.load(std::memory_order_relaxed) != seen; });
                    --sleeping_;
                }
                continue;
            }
            step->joined.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            std::exception_ptr error = RunTasks(*step);
            lock.lock();
            if (error && !step->error) step->error = error;
            const bool wake = step->waiting;
            // Release: the caller that sees none left sees the tasks' writes. The step may be
            // gone as soon as the count is down.
            if (step->joined.fetch_sub(1, std::memory_order_release) == 1 && wake) {
                done_.notify_all();
            }
        }
    }

    std::size_t workers_ = 0;       // started; they run as long as the process
    std::mutex mutex_;              // guards the list of steps and what the steps say is under it
    std::condition_variable wake_;  // workers wait for a step
    std::condition_variable done_;  // callers wait for the workers in their steps
    Step* newest_ = nullptr;        // the open steps, newest first
    std::atomic<std::uint64_t> generation_{0};  // steps opened
    int sleeping_ = 0;                          // workers waiting on wake_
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
