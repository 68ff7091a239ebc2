#include "kit/Executors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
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
    auto record = [&](std::string name) { return [&, name] { fired.emplace_back(name, main.clock().now()); }; };
    main.postAfter(2s, record("two"));
    main.postAfter(1s, record("one"));
    main.postAfter(1s, record("one again"));
    main.postAfter(1s, [&] { main.postAfter(500ms, record("chained")); });

    main.advance(999ms);
    EXPECT_TRUE(fired.empty());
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
    EXPECT_EQ(workers.pendingPriorities(), (std::deque<Priority>{Priority::background, Priority::utility,
                                                                Priority::userInitiated, Priority::utility}));
    EXPECT_EQ(workers.runAll(), 4u);
    EXPECT_EQ(order, (std::vector<std::string>{"clean", "scan", "sample", "save"}));
}

TEST(RunLoopExecutor, RunsPostedAndDelayedJobsOnItsOwnThread) {
    RunLoopExecutor main;
    std::promise<bool> posted, delayed;
    main.post([&] { posted.set_value(main.isLoopThread()); });
    main.postAfter(1ms, [&] { delayed.set_value(main.isLoopThread()); });
    EXPECT_TRUE(posted.get_future().get());
    EXPECT_TRUE(delayed.get_future().get());
    EXPECT_FALSE(main.isLoopThread());
}

TEST(ThreadWorkers, RunsEachJobOffTheCallingThread) {
    ThreadWorkers workers;
    std::promise<std::thread::id> ran;
    workers.spawn(Priority::utility, [&] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace spanwell
