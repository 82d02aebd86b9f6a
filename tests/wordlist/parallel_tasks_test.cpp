// WorkerThreads and RunTasks: a failure, on a worker or in starting one,
// reaches the caller, and every other worker stops and is joined first.
#include "wordlist/collect/parallel_tasks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvel {
namespace {

using namespace std::chrono_literals;

// Waits, for a few seconds at most, until the workers are asked to stop;
// whether they were.
bool WaitForStop(const WorkerThreads& threads) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!threads.StopAsked() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    return threads.StopAsked();
}

// A worker's body whose n-th copy fails the way a thread that cannot be
// started fails: each thread gets a copy, made on the starting thread.
struct FailingCopy {
    struct Counts {
        WorkerThreads* threads;
        int failAt;
        std::atomic<int> copies{0}, started{0}, stopped{0}, ended{0};
    };
    Counts* counts;

    explicit FailingCopy(Counts& c) : counts(&c) {}
    FailingCopy(const FailingCopy& other) : counts(other.counts) {
        if (++counts->copies == counts->failAt) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    }
    FailingCopy(FailingCopy&&) = default;

    void operator()(unsigned) const {
        ++counts->started;
        if (WaitForStop(*counts->threads)) {
            ++counts->stopped;
        }
        ++counts->ended;
    }
};

TEST(WorkerThreads, AThreadThatCannotStartStopsAndJoinsThoseStartedAndReachesTheCaller) {
    for (const int failAt : {1, 2, 4}) {
        std::atomic<int> wakes{0};
        WorkerThreads threads([&] { ++wakes; });
        FailingCopy::Counts counts{&threads, failAt};
        EXPECT_THROW(threads.Start(8, FailingCopy(counts)), std::system_error) << "copy " << failAt;
        // Every thread that got its copy started, saw the stop and ended
        // before Start gave up.
        EXPECT_EQ(counts.ended.load(), failAt - 1) << "copy " << failAt;
        EXPECT_EQ(counts.stopped.load(), counts.ended.load()) << "copy " << failAt;
        EXPECT_TRUE(threads.StopAsked());
        EXPECT_GE(wakes.load(), 1);
    }
}

TEST(WorkerThreads, TheFirstFailureStopsTheOthersAndIsTheOneRethrown) {
    std::atomic<int> stopped{0};
    WorkerThreads threads;
    threads.Start(4, [&](unsigned worker) {
        if (worker == 2) {
            throw std::runtime_error("first");
        }
        // The others fail too, but only once the first has asked them to stop.
        if (WaitForStop(threads)) {
            ++stopped;
            throw std::logic_error("later");
        }
    });
    threads.Join();
    EXPECT_TRUE(threads.Failed());
    EXPECT_EQ(stopped.load(), 3);
    try {
        threads.RethrowFailure();
        ADD_FAILURE() << "no failure rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(WorkerThreads, StopWakesAndNothingIsRethrown) {
    std::mutex mutex;
    std::condition_variable changed;
    WorkerThreads threads([&] {
        { std::lock_guard lock(mutex); }
        changed.notify_all();
    });
    std::atomic<int> ended{0};
    threads.Start(3, [&](unsigned) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return threads.StopAsked(); });
        ++ended;
    });
    threads.Stop();
    threads.Join();
    EXPECT_EQ(ended.load(), 3);
    EXPECT_FALSE(threads.Failed());
    EXPECT_NO_THROW(threads.RethrowFailure());
}

TEST(RunTasks, EveryTaskRunsOnceOnAThreadOfItsOwnNumber) {
    struct Case {
        std::size_t tasks;
        unsigned threads;
    };
    for (const Case c :
         {Case{0, 4}, Case{1, 1}, Case{5, 1}, Case{3, 8}, Case{1000, 4}, Case{7, 0}}) {
        std::vector<std::atomic<int>> runs(c.tasks);
        std::mutex mutex;
        std::set<unsigned> workers;
        RunTasks(c.tasks, c.threads, [&](std::size_t t, unsigned worker) {
            ++runs[t];
            std::lock_guard lock(mutex);
            workers.insert(worker);
        });
        for (std::size_t t = 0; t < c.tasks; ++t) {
            EXPECT_EQ(runs[t].load(), 1) << "task " << t << " of " << c.tasks;
        }
        for (const unsigned worker : workers) {
            EXPECT_LT(worker, std::max(c.threads, 1u)) << c.tasks << " tasks";
        }
    }
}

TEST(RunTasks, AFailureSkipsTheTasksNotStartedAndReachesTheCaller) {
    for (const unsigned threads : {1u, 4u}) {
        constexpr std::size_t kTasks = 2000;
        std::atomic<std::size_t> ran{0};
        EXPECT_THROW(RunTasks(kTasks, threads,
                              [&](std::size_t t, unsigned) {
                                  ++ran;
                                  if (t == 10) {
                                      throw std::runtime_error("task failed");
                                  }
                                  std::this_thread::sleep_for(50us);
                              }),
                     std::runtime_error);
        EXPECT_LT(ran.load(), kTasks / 2) << threads << " threads";
    }
}

#if defined(__linux__)
// A process held to some of the machine's cores (a container, taskset)
// starts workers for those only. The mask is narrowed on a thread of its
// own, so that the test's thread keeps its cores.
TEST(CoresOfThisMachine, AreTheCoresTheProcessMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(CoresOfThisMachine(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpus.push_back(cpu);
        }
    }
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        if (cpus.size() < count) {
            continue;
        }
        unsigned seen = 0;
        std::thread([&] {
            cpu_set_t narrowed;
            CPU_ZERO(&narrowed);
            for (std::size_t k = 0; k < count; ++k) {
                CPU_SET(cpus[k], &narrowed);
            }
            if (::sched_setaffinity(0, sizeof narrowed, &narrowed) == 0) {
                seen = CoresOfThisMachine();
            }
        }).join();
        EXPECT_EQ(seen, count);
    }
}
#endif

}  // namespace
}  // namespace orvel
