/*
 * Tests EarlyWork, which queues the making of a value on a WorkerExecutor and hands that value to
 * the first caller of take. Whichever comes first, the queued job or take, runs the maker; the
 * other then finds the value already made or being made. A take that arrives while a worker is
 * mid-making blocks until that worker finishes. Anything the maker throws is kept and rethrown
 * from take.
 */
#include "kit/EarlyWork.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

namespace spanwell {
namespace {

TEST(EarlyWork, AWorkerThatRanFirstMakesTheValueTheTakerGets) {
    ManualWorkers workers;
    int made = 0;
    auto work = EarlyWork<std::string>::start(workers, Priority::userInitiated, [&] {
        ++made;
        return std::string("saved");
    });
    EXPECT_EQ(made, 0);
    // start only queues the job at the given priority, so nothing is made until runAll.
    EXPECT_EQ(workers.pendingPriorities(), (std::deque<Priority>{Priority::userInitiated}));
    EXPECT_FALSE(work->isMade());
    workers.runAll();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(work->isMade());
    EXPECT_EQ(work->take(), "saved");
    // take moves the value out, so isMade reads false afterwards and the maker is not run a second
    // time.
    EXPECT_FALSE(work->isMade());  // taken
    EXPECT_EQ(made, 1);
}

TEST(EarlyWork, ATakerBeforeAnyWorkerMakesTheValueItselfAndTheWorkerThenDoesNothing) {
    ManualWorkers workers;
    int made = 0;
    auto work = EarlyWork<int>::start(workers, Priority::utility, [&] { return ++made * 10; });
    // No worker has run yet, so take runs the maker on the test thread: made becomes 1 and the
    // value is 1 * 10.
    EXPECT_EQ(work->take(), 10);
    // The queued job still runs and is counted, but it finds the value made and leaves made at 1.
    EXPECT_EQ(workers.runAll(), 1u);
    EXPECT_EQ(made, 1);
}

TEST(EarlyWork, WhatMakingThrewReachesTheTaker) {
    ManualWorkers workers;
    // The exception is stored when the worker runs and is only raised later, at take.
    auto work = EarlyWork<int>::start(workers, Priority::utility, []() -> int { throw std::runtime_error("unreadable"); });
    workers.runAll();
    EXPECT_THROW(work->take(), std::runtime_error);
}

// Each job on a thread of its own, joined at the end of the test.
class JoinedThreads final : public WorkerExecutor {
public:
    // Each job gets its own jthread, whose destructor joins it, so destroying workers waits for
    // every job to end.
    void spawn(Priority, Job job) override { threads_.emplace_back(std::move(job)); }

private:
    std::vector<std::jthread> threads_;
};

TEST(EarlyWork, ATakerWaitsForTheValueAWorkerIsMaking) {
    // begun tells the test the worker is inside the maker; release holds it there so take is
    // called mid-making.
    std::latch begun(1), release(1);
    std::thread::id maker;
    JoinedThreads workers;
    auto work = EarlyWork<int>::start(workers, Priority::userInitiated, [&] {
        maker = std::this_thread::get_id();
        begun.count_down();
        release.wait();
        return 7;
    });
    begun.wait();  // the worker is making the value
    EXPECT_FALSE(work->isMade());
    // take runs on another thread because it blocks until the worker returns, and release is only
    // counted down after it starts.
    auto taken = std::async(std::launch::async, [&] { return work->take(); });
    release.count_down();
    EXPECT_EQ(taken.get(), 7);
    // The value came from the worker thread, neither from the test thread nor from a
    // default-constructed id.
    EXPECT_NE(maker, std::this_thread::get_id());
    EXPECT_NE(maker, std::thread::id());
}

}  // namespace
}  // namespace spanwell
