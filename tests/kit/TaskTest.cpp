/*
 * Tests coroutine Tasks started by startTask, which posts the body to the main executor. sleepFor
 * waits on the main executor's timers and ends early by throwing CancellationError when the task
 * is cancelled. onWorker runs a function on the workers, optionally with the task's stop token,
 * and resumes the task on the main executor with its result or exception. A TaskHandle reports
 * whether the task finished and compares equal only to handles of the same task.
 */
#include "kit/Task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/RunLoopExecutor.h"

namespace spanwell {
namespace {

using namespace std::chrono_literals;

// The log is shared through shared_ptr so the coroutine frame and the test both keep it alive.
struct Log {
    std::vector<std::string> lines;
};

Task sleeper(std::shared_ptr<Log> log, Duration duration) {
    log->lines.push_back("start");
    try {
        // When the task is cancelled this throws CancellationError, which is caught below so the
        // task still ends normally.
        co_await sleepFor(duration);
        log->lines.push_back("woke");
    } catch (const CancellationError&) {
        log->lines.push_back("cancelled");
    }
}

TEST(Task, StartsInAJobOfItsOwnAfterTheCaller) {
    ManualExecutor main;
    ManualWorkers workers;
    auto log = std::make_shared<Log>();
    TaskHandle task = startTask(main, workers, sleeper(log, 1s));
    // startTask only posts the first step, so the body has not begun yet.
    EXPECT_TRUE(log->lines.empty());
    main.runPending();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"start"}));
    EXPECT_FALSE(task.isFinished());
}

TEST(Task, SleepEndsAtItsDeadlineOrEarlyWithCancellation) {
    ManualExecutor main;
    ManualWorkers workers;
    auto slept = std::make_shared<Log>();
    auto stopped = std::make_shared<Log>();
    TaskHandle sleeping = startTask(main, workers, sleeper(slept, 1s));
    TaskHandle cancelled = startTask(main, workers, sleeper(stopped, 1s));
    // 999ms is 1ms short of both deadlines, so neither sleeper has woken.
    main.advance(999ms);
    cancelled.cancel();
    main.runPending();
    EXPECT_EQ(stopped->lines, (std::vector<std::string>{"start", "cancelled"}));
    EXPECT_TRUE(cancelled.isFinished());
    EXPECT_EQ(slept->lines, (std::vector<std::string>{"start"}));
    // The extra 1ms reaches the 1s deadline and wakes the uncancelled sleeper.
    main.advance(1ms);
    EXPECT_EQ(slept->lines, (std::vector<std::string>{"start", "woke"}));
    EXPECT_TRUE(sleeping.isFinished());
}

TEST(Task, SleepInACancelledTaskThrowsAtOnce) {
    ManualExecutor main;
    ManualWorkers workers;
    auto log = std::make_shared<Log>();
    TaskHandle task = startTask(main, workers, sleeper(log, 1h));
    task.cancel();
    main.runPending();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"start", "cancelled"}));
    // Cancelled before it ever slept, the task throws at once and never leaves a timer registered.
    EXPECT_EQ(main.timerCount(), 0u);
}

Task askWorker(std::shared_ptr<Log> log) {
    int value = co_await onWorker(Priority::utility, [] { return 42; });
    log->lines.push_back("value " + std::to_string(value));
    // A function taking a std::stop_token receives the task's own, so it can see a cancel made
    // while it is queued.
    bool sawStop = co_await onWorker(Priority::userInitiated, [](std::stop_token stop) { return stop.stop_requested(); });
    log->lines.push_back(sawStop ? "worker saw the stop" : "worker ran unstopped");
    try {
        // The worker's exception is raised again here, on the main thread, at the co_await.
        co_await onWorker(Priority::background, []() -> void { throw std::runtime_error("broken"); });
    } catch (const std::runtime_error& error) {
        log->lines.push_back(error.what());
    }
}

TEST(Task, WorkerValuesExceptionsAndStopTokensComeBackToTheMainThread) {
    ManualExecutor main;
    ManualWorkers workers;
    auto log = std::make_shared<Log>();
    TaskHandle task = startTask(main, workers, askWorker(log));
    // Runs the body up to the first onWorker, which queues a utility job.
    main.runPending();
    EXPECT_EQ(workers.pendingPriorities(), (std::deque<Priority>{Priority::utility}));
    workers.runAll();
    EXPECT_TRUE(log->lines.empty());  // the value waits for the main thread
    main.runPending();
    EXPECT_EQ(workers.pendingPriorities(), (std::deque<Priority>{Priority::userInitiated}));
    // The cancel comes after the userInitiated job is queued but before it runs, so that job sees
    // the stop requested.
    task.cancel();  // the task still waits for the work it started
    workers.runAll();
    main.runPending();
    // The background job is still started and run after the cancel; its exception is what the task
    // logs last.
    workers.runAll();
    main.runPending();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"value 42", "worker saw the stop", "broken"}));
    EXPECT_TRUE(task.isFinished());
}

// Counts its own destruction through a shared counter that outlives the task.
struct Tracker {
    explicit Tracker(std::shared_ptr<int> count) : count(std::move(count)) {}
    ~Tracker() { ++*count; }
    std::shared_ptr<int> count;
};

Task holdsTracker(std::shared_ptr<int> destroyed) {
    Tracker tracker(destroyed);
    // The hour-long sleep never ends in this test, so only the executor going away can end this
    // frame.
    co_await sleepFor(1h);
}

TEST(Task, ATaskDroppedWithItsExecutorIsFreed) {
    auto destroyed = std::make_shared<int>(0);
    std::optional<TaskHandle> task;
    {
        ManualExecutor main;
        ManualWorkers workers;
        task = startTask(main, workers, holdsTracker(destroyed));
        main.runPending();
        EXPECT_EQ(*destroyed, 0);
    }
    // Destroying the executors while the task is suspended destroyed the frame, running the
    // Tracker's destructor exactly once.
    EXPECT_EQ(*destroyed, 1);
    EXPECT_TRUE(task->isFinished());
}

TEST(TaskHandle, EqualOnlyToAHandleOfTheSameTask) {
    ManualExecutor main;
    ManualWorkers workers;
    auto log = std::make_shared<Log>();
    TaskHandle a = startTask(main, workers, sleeper(log, 1s));
    TaskHandle b = startTask(main, workers, sleeper(log, 1s));
    // A copied handle refers to the same task and compares equal to it.
    TaskHandle copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_NE(a, b);
}

// The raw promise pointer stays valid because the test waits on its future before the promise
// leaves scope.
Task realLoop(std::promise<std::string>* done) {
    int value = co_await onWorker(Priority::utility, [] { return 7; });
    co_await sleepFor(1ms);
    done->set_value("got " + std::to_string(value));
}

TEST(Task, RunsOnTheRealExecutors) {
    RunLoopExecutor main;
    ThreadWorkers workers;
    std::promise<std::string> done;
    auto future = done.get_future();
    startTask(main, workers, realLoop(&done));
    // get blocks until the real loop thread has run the worker step and the 1ms timer.
    EXPECT_EQ(future.get(), "got 7");
}

}  // namespace
}  // namespace spanwell
