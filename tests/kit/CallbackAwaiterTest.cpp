/*
 * Checks awaitCallback, where a coroutine gives a callback to a start function and waits until it
 * is called. It then resumes on the main executor with the first value given. The tests cover a
 * late answer after cancellation, an answer given inside start, and a callback dropped without a
 * call. The fixture runs each waiter up to its wait before a test acts.
 */
#include "kit/CallbackAwaiter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spanwell {
namespace {

struct Log {
    std::vector<std::string> lines;
    std::function<void(int)> answer;  // the pending operation's callback
};

// answerAtOnce picks whether start answers at once or parks the callback in the log for the test
// to call.
Task waiter(std::shared_ptr<Log> log, bool answerAtOnce) {
    const TaskHandle self = co_await thisTask();
    const auto start = [log, answerAtOnce](std::function<void(int)> answer) {
        if (answerAtOnce) answer(7);
        else log->answer = std::move(answer);
    };
    const int value = co_await awaitCallback<int>(start);
    // Records whether the task had been cancelled by the time it resumed.
    log->lines.push_back("got " + std::to_string(value) + (self.isCancelled() ? " cancelled" : ""));
}

class CallbackAwaiterTest : public ::testing::Test {
protected:
    // Starts a waiter and runs it up to its wait.
    TaskHandle start(bool answerAtOnce) {
        TaskHandle task = startTask(main, workers, waiter(log, answerAtOnce));
        // One main turn is enough to bring the waiter to its wait.
        main.runPending();
        return task;
    }

    ManualExecutor main;
    ManualWorkers workers;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(CallbackAwaiterTest, ResumesOnTheMainExecutorWithTheFirstAnswerOnly) {
    TaskHandle task = start(false);
    ASSERT_TRUE(log->answer);
    task.cancel();  // does not cut the wait short
    main.runPending();
    // Cancellation alone does not resume the waiter, so nothing is logged yet.
    EXPECT_TRUE(log->lines.empty());
    log->answer(1);
    // The second answer is ignored, and only the value 1 reaches the waiter.
    log->answer(2);
    // Calling the callback does not resume the waiter inline; the resumption waits for the main
    // executor.
    EXPECT_TRUE(log->lines.empty());
    main.runPending();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"got 1 cancelled"}));
    EXPECT_TRUE(task.isFinished());
}

TEST_F(CallbackAwaiterTest, AnAnswerGivenBeforeStartReturnsCounts) {
    // An answer given inside start still resumes the waiter through the main executor, not inline.
    start(true);
    main.runPending();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"got 7"}));
}

TEST_F(CallbackAwaiterTest, ADroppedCallbackFreesTheTask) {
    TaskHandle task = start(false);
    // Releasing the only stored copy of the callback ends the wait, and the task counts as
    // finished without any runPending.
    log->answer = nullptr;
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(log.use_count(), 1);  // the frame's copy is gone
}

}  // namespace
}  // namespace spanwell
