#pragma once

#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/Executors.h"

namespace spanwell {

// The production main executor: a thread of its own running a loop over the
// posted jobs and the timers. Timers count on the boot clock, so a delay
// spanning a suspend ends at resume. Destruction stops the loop after the
// current job and drops what is left.
class RunLoopExecutor final : public MainExecutor {
public:
    RunLoopExecutor();
    ~RunLoopExecutor() override;
    RunLoopExecutor(const RunLoopExecutor&) = delete;
    RunLoopExecutor& operator=(const RunLoopExecutor&) = delete;

    void post(Job job) override;
    void postAfter(Duration delay, Job job) override;
    const Clock& clock() const override { return bootClock(); }

    // Whether the caller runs on the loop's thread.
    bool isLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();
    void wake();

    int wakeFd_ = -1;   // eventfd: a job was posted or the loop must stop
    int timerFd_ = -1;  // timerfd on CLOCK_BOOTTIME, armed for the earliest timer
    std::mutex mutex_;
    std::vector<Job> ready_;
    std::multimap<Instant, Job> timers_;
    bool stopping_ = false;
    std::thread thread_;
};

// Runs `job` on `loop` and waits for its value, for a thread that drives the
// loop from outside (tools, tests); never on the loop's own thread.
template <class Job>
auto runOnLoop(RunLoopExecutor& loop, Job job) -> decltype(job()) {
    std::packaged_task<decltype(job())()> task(std::move(job));
    auto result = task.get_future();
    loop.post([&task] { task(); });
    return result.get();
}

}  // namespace spanwell
