// RunTasks: numbered tasks shared out over a few threads, each thread taking
// the next task not yet taken, so that uneven tasks still keep every thread
// busy. The calling thread is one of them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace orvel {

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
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures(threads);
    const auto work = [&](unsigned worker) {
        try {
            for (std::size_t t; !failed && (t = next++) < tasks;) {
                task(t, worker);
            }
        } catch (...) {
            failures[worker] = std::current_exception();
            failed = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned w = 1; w < threads; ++w) {
                helpers.emplace_back(work, w);
            }
        } catch (...) {
            failures[0] = std::current_exception();  // no thread: stop the others
            failed = true;
        }
        work(0);
    }  // the helpers join here
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace orvel
