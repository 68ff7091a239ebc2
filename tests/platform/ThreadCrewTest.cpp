#include "platform/ThreadCrew.h"
#include "platform/HelperThreads.h"
#include "support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace spanwell;
using spanwell::testing::comesToThreads;
using spanwell::testing::settledThreadCount;
using spanwell::testing::threadsOfThisProcess;

namespace {

// Holds each part until `parts` parts are under way at once (or a long while
// has passed, which the test then reports): a thread that took two parts
// would wait for itself, so every thread of a run takes exactly one.
class AllAtOnce {
public:
    explicit AllAtOnce(size_t parts) : parts_(parts) {}

    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (++arrived_ == parts_) allHere_.notify_all();
        if (!allHere_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_ >= parts_; })) timedOut = true;
    }

    bool timedOut = false;

private:
    std::mutex mutex_;
    std::condition_variable allHere_;
    size_t parts_;
    size_t arrived_ = 0;
};

}  // namespace

// The threads exist once the crew is made, before any work is given, and are
// gone once it is destroyed.
TEST(ThreadCrew, ItsThreadsAreMadeWithItAndEndWithIt) {
    const size_t before = settledThreadCount();
    ASSERT_GT(before, 0u);
    {
        ThreadCrew crew(3);
        EXPECT_EQ(crew.threads(), 3u);
        EXPECT_EQ(threadsOfThisProcess(), before + 3);  // listed once made
    }
    EXPECT_TRUE(comesToThreads(before)) << threadsOfThisProcess() << " threads, " << before << " before";
}

// Each part runs once; with as many parts as threads (the crew's and the
// caller's) each thread runs one, so every crew thread serves, run after run.
TEST(ThreadCrew, EveryPartRunsOnceAndEveryThreadServes) {
    ThreadCrew crew(3);
    std::set<std::thread::id> crewThreads;
    for (int round = 0; round < 3; ++round) {
        AllAtOnce gate(4);
        std::mutex mutex;
        std::vector<int> runs(4, 0);
        std::set<std::thread::id> threads;
        crew.run(4, [&](size_t part) {
            {
                std::lock_guard lock(mutex);
                ++runs[part];
                threads.insert(std::this_thread::get_id());
            }
            gate.arriveAndWait();
        });
        ASSERT_FALSE(gate.timedOut) << "round " << round;
        EXPECT_EQ(runs, std::vector<int>(4, 1)) << "round " << round;
        EXPECT_EQ(threads.size(), 4u) << "round " << round;
        EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "round " << round;
        threads.erase(std::this_thread::get_id());
        // The same three threads serve every run.
        if (round == 0) crewThreads = threads;
        else EXPECT_EQ(threads, crewThreads) << "round " << round;
    }
}

// More parts than threads, and a crew without threads: every part still runs
// once, and run returns only once all have.
TEST(ThreadCrew, MorePartsThanThreadsAllRunBeforeRunReturns) {
    for (unsigned helpers : {0u, 2u}) {
        ThreadCrew crew(helpers);
        std::vector<std::atomic<int>> runs(50);
        crew.run(runs.size(), [&](size_t part) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            runs[part].fetch_add(1);
        });
        for (size_t part = 0; part < runs.size(); ++part) EXPECT_EQ(runs[part].load(), 1) << helpers << " " << part;
    }
}

// Each thread runs the work once, all of them at once: the ones the first
// thread makes too. The caller is none of them, and every one has ended
// once the helpers are gone.
TEST(HelperThreads, EveryThreadRunsTheWorkOnceAndEndsWithThem) {
    std::thread([] {}).join();  // the sanitizer's own thread, as above
    const size_t before = settledThreadCount();
    AllAtOnce gate(4);
    std::mutex mutex;
    std::multiset<std::thread::id> threads;
    {
        HelperThreads helpers(4, [&] {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            gate.arriveAndWait();
        });
        EXPECT_TRUE(helpers.any());
    }
    ASSERT_FALSE(gate.timedOut);
    EXPECT_EQ(threads.size(), 4u);
    EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), 4u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(comesToThreads(before)) << threadsOfThisProcess() << " threads, " << before << " before";
}

// The caller goes on while the threads are made and work; none made, none
// runs.
TEST(HelperThreads, TheCallerWorksBesideThemAndNoneMeansNone) {
    std::atomic<int> runs{0};
    {
        HelperThreads none(0, [&] { ++runs; });
        EXPECT_FALSE(none.any());
    }
    EXPECT_EQ(runs.load(), 0);
    // Every helper waits for the caller's own part of the work, which the
    // caller does only after the helpers are made: the helpers must not hold
    // the caller up.
    std::atomic<bool> callerDone{false};
    std::atomic<int> sawTheCaller{0};
    {
        HelperThreads helpers(3, [&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!callerDone.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            if (callerDone.load()) ++sawTheCaller;
            ++runs;
        });
        callerDone = true;
    }
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(sawTheCaller.load(), 3);
}
