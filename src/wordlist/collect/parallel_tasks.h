// The engine's one way of running work on threads.
//
// WorkerThreads: threads started together and joined together.
// A worker's failure is kept, the first one only, and asks every other worker
// to stop; the owner rethrows it once the workers are joined. A thread that
// cannot be started is a failure of the same kind: those already started are
// stopped and joined, and the caller gets the std::system_error, where a
// std::thread left joinable would have ended the program.
//
// RunTasks, on top of it: numbered tasks shared out over a few threads, each
// thread taking the next task not yet taken, so that uneven tasks still keep
// every thread busy. The calling thread is one of them.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvel {

// How many cores this process may run on (at least 1): on Linux those of
// its affinity mask, which a container, taskset or a job scheduler may hold
// to a few of the machine's (the machine's count would start a worker for
// every one of them: on 2 allowed cores of 15, 1 GiB took 2.23 s and 408 MB
// so, 1.70 s and 300 MB on 2 jobs); elsewhere the machine's cores.
inline unsigned CoresOfThisMachine() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

class WorkerThreads {
  public:
    // wake runs whenever the workers are asked to stop, on the thread that
    // asks: workers that wait on a condition of their owner's are woken
    // there, the owner's mutex taken, so that none misses the request.
    explicit WorkerThreads(std::function<void()> wake = {}) : wake_(std::move(wake)) {}
    // Stops and joins the workers; a failure not rethrown by then is lost.
    ~WorkerThreads() {
        Stop();
        Join();
    }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts count threads, each running its own copy of body(worker), worker
    // going from first to first + count - 1. When one cannot be started (the
    // copy of body included), those started are stopped and joined, and the
    // failure is thrown.
    template <class Body>
    void Start(unsigned count, const Body& body, unsigned first = 0) {
        try {
            threads_.reserve(threads_.size() + count);
            for (unsigned w = first; w < first + count; ++w) {
                threads_.emplace_back([this, copy = body, w]() mutable { RunHere(copy, w); });
            }
        } catch (...) {
            Stop();
            Join();
            throw;
        }
    }

    // Runs body(worker) on the calling thread as one of the workers: its
    // failure is kept like theirs.
    template <class Body>
    void RunHere(Body& body, unsigned worker) noexcept {
        try {
            body(worker);
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    // Whether the workers are to stop: a failure, or Stop().
    bool StopAsked() const noexcept { return stop_.load(std::memory_order_acquire); }
    bool Failed() const noexcept { return failed_.load(std::memory_order_acquire); }

    void Stop() {
        stop_.store(true, std::memory_order_release);
        if (wake_) {
            wake_();
        }
    }

    // Keeps failure unless one came first, and stops every worker.
    void Fail(std::exception_ptr failure) noexcept {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::move(failure);
            }
        }
        failed_.store(true, std::memory_order_release);
        try {
            Stop();
        } catch (...) {
            // The stop request is in; only the wake-up failed, and the
            // workers that wait see the failure at their next look.
        }
    }

    // Waits for every worker to end.
    void Join() noexcept {
        for (std::thread& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        threads_.clear();
    }

    // Throws the first failure, if there was one.
    void RethrowFailure() const {
        std::exception_ptr failure;
        {
            std::lock_guard lock(mutex_);
            failure = failure_;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

  private:
    const std::function<void()> wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    mutable std::mutex mutex_;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// Runs task(t, worker) for every t in [0, tasks) on up to threads threads;
// worker (0 .. threads - 1) tells the threads apart, 0 being the caller's, so
// a task can use state of its thread's own. Returns once every task has run;
// the first failure is rethrown then, and tasks not yet started are skipped.
template <class Task>
void RunTasks(std::size_t tasks, unsigned threads, Task&& task) {
    threads = static_cast<unsigned>(std::clamp<std::size_t>(tasks, 1, std::max(threads, 1u)));
    if (threads == 1) {
        for (std::size_t t = 0; t < tasks; ++t) {
            task(t, 0u);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    WorkerThreads workers;
    auto work = [&](unsigned worker) {
        for (std::size_t t; !workers.StopAsked() && (t = next++) < tasks;) {
            task(t, worker);
        }
    };
    workers.Start(threads - 1, work, 1);
    workers.RunHere(work, 0);
    workers.Join();
    workers.RethrowFailure();
}

}  // namespace orvel
