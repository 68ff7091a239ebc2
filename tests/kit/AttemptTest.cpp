/*
 * Checks that attempt() turns an awaited worker job into an Attempt holding either the value or
 * the captured exception, instead of throwing into the coroutine. The test drives the main
 * executor and the workers by hand, in turns, until the task finishes.
 */
#include "kit/Attempt.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace spanwell {
namespace {

// The log is shared so the test can still read it after the coroutine frame is gone.
Task attempts(std::shared_ptr<std::vector<std::string>> log) {
    const auto answer = [] { return 42; };
    const auto fail = []() -> int { throw std::runtime_error("broken"); };
    Attempt<int> good = co_await attempt(onWorker(Priority::utility, answer));
    log->push_back(good.value && !good.error ? std::to_string(*good.value) : "no value");
    Attempt<int> bad = co_await attempt(onWorker(Priority::utility, fail));
    try {
        // Rethrowing shows that the stored error is the original runtime_error with its message.
        if (!bad.value && bad.error) std::rethrow_exception(bad.error);
    } catch (const std::runtime_error& error) {
        log->push_back(error.what());
    }
}

TEST(Attempt, GivesTheValueOrTheErrorInsteadOfThrowing) {
    ManualExecutor main;
    ManualWorkers workers;
    auto log = std::make_shared<std::vector<std::string>>();
    TaskHandle task = startTask(main, workers, attempts(log));
    // The main and worker turns alternate, and the final runPending lets the task resume after the
    // last worker job.
    for (int i = 0; i < 3; ++i) {
        main.runPending();
        workers.runAll();
    }
    main.runPending();
    EXPECT_EQ(*log, (std::vector<std::string>{"42", "broken"}));
    EXPECT_TRUE(task.isFinished());
}

}  // namespace
}  // namespace spanwell
