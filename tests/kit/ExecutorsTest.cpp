/*
 * Exercises each executor. ManualExecutor runs posted jobs only when asked and fires timers
 * against a clock that moves only on advance. ManualWorkers queues spawned jobs and runs them by
 * priority. RunLoopExecutor and ThreadWorkers run jobs on real threads. setThisThreadPriority
 * gives each Priority a nice value that the threads it later creates inherit.
 */
#include "kit/Executors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kit/RunLoopExecutor.h"

namespace spanwell {
namespace {

using namespace std::chrono_literals;

TEST(ManualExecutor, RunsPostedJobsInOrderIncludingThoseTheyPost) {
    ManualExecutor main;
    std::vector<std::string> order;
    main.post([&] {
        order.push_back("a");
        // A job posted while runPending is running joins the end of the queue and runs in the same
        // call, which is why three jobs are counted.
        main.post([&] { order.push_back("c"); });
    });
    main.post([&] { order.push_back("b"); });
    EXPECT_TRUE(order.empty());  // nothing runs until the test says so
    EXPECT_EQ(main.runPending(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ManualExecutor, TimersRunAtTheirOwnMomentDuringAdvance) {
    ManualExecutor main;
    std::vector<std::pair<std::string, Instant>> fired;
    // name is captured by value so each returned job keeps its own label; the clock is read when
    // the job fires, recording the moment it ran.
    auto record = [&](std::string name) { return [&, name] { fired.emplace_back(name, main.clock().now()); }; };
    main.postAfter(2s, record("two"));
    main.postAfter(1s, record("one"));
    main.postAfter(1s, record("one again"));
    // This job fires at 1s and posts a timer due at 1s + 500ms = 1.5s, which still falls inside
    // the advance.
    main.postAfter(1s, [&] { main.postAfter(500ms, record("chained")); });

    main.advance(999ms);
    EXPECT_TRUE(fired.empty());
    // 999ms + 1001ms brings the clock to 2s. Timers fire in deadline order, equal deadlines in
    // posting order, and a timer posted during the advance fires in it if its deadline is reached.
    main.advance(1001ms);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[0], std::make_pair(std::string("one"), Instant(1s)));
    EXPECT_EQ(fired[1], std::make_pair(std::string("one again"), Instant(1s)));
    EXPECT_EQ(fired[2], std::make_pair(std::string("chained"), Instant(1500ms)));
    EXPECT_EQ(fired[3], std::make_pair(std::string("two"), Instant(2s)));
    EXPECT_EQ(main.clock().now(), Instant(2s));
}

TEST(ManualWorkers, RunsTheMostUrgentOldestJobFirst) {
    ManualWorkers workers;
    std::vector<std::string> order;
    workers.spawn(Priority::background, [&] { order.push_back("save"); });
    workers.spawn(Priority::utility, [&] { order.push_back("scan"); });
    workers.spawn(Priority::userInitiated, [&] { order.push_back("clean"); });
    workers.spawn(Priority::utility, [&] { order.push_back("sample"); });
    // pendingPriorities lists queued jobs in spawn order, not in the order they will run.
    EXPECT_EQ(workers.pendingPriorities(), (std::deque<Priority>{Priority::background, Priority::utility,
                                                                Priority::userInitiated, Priority::utility}));
    EXPECT_EQ(workers.runAll(), 4u);
    // userInitiated runs before utility, and utility before background; the two utility jobs keep
    // their spawn order.
    EXPECT_EQ(order, (std::vector<std::string>{"clean", "scan", "sample", "save"}));
}

TEST(RunLoopExecutor, RunsPostedAndDelayedJobsOnItsOwnThread) {
    RunLoopExecutor main;
    std::promise<bool> posted, delayed;
    main.post([&] { posted.set_value(main.isLoopThread()); });
    main.postAfter(1ms, [&] { delayed.set_value(main.isLoopThread()); });
    EXPECT_TRUE(posted.get_future().get());
    EXPECT_TRUE(delayed.get_future().get());
    // The calling thread is not the loop thread, so both true results prove the jobs ran
    // elsewhere.
    EXPECT_FALSE(main.isLoopThread());
}

TEST(ThreadWorkers, RunsEachJobOffTheCallingThread) {
    ThreadWorkers workers;
    std::promise<std::thread::id> ran;
    workers.spawn(Priority::utility, [&] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

// Each class's nice value, on the thread that takes it and on the threads
// that thread makes afterwards (a save's encoding threads are made so).
TEST(ThreadPriority, AThreadAndTheThreadsItMakesTakeTheClasssNiceValue) {
    struct Case {
        Priority priority;
        int nice;
    } cases[] = {{Priority::userInitiated, 0}, {Priority::utility, 5}, {Priority::background, 10}};
    // On Linux, getpriority with PRIO_PROCESS and a thread id reads that single thread's nice
    // value.
    const auto niceHere = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    // The expected nice values assume the test starts at nice 0.
    if (niceHere() != 0) GTEST_SKIP() << "the tests run at another priority than the normal one";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.priority));
        // -1 is no nice value any case expects, so a thread that never wrote its result fails the
        // check.
        int own = -1, made = -1;
        std::thread([&] {
            setThisThreadPriority(c.priority);
            own = niceHere();
            // This thread is created after the change, so its value shows that new threads inherit
            // the nice value.
            std::thread([&] { made = niceHere(); }).join();
        }).join();
        EXPECT_EQ(own, c.nice);
        EXPECT_EQ(made, c.nice);
    }
    EXPECT_EQ(niceHere(), 0);  // the calling thread keeps its own
}

}  // namespace
}  // namespace spanwell
