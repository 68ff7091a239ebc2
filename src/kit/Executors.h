#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "kit/Clock.h"

namespace spanwell {

using Job = std::function<void()>;

// The thread that owns every observable object: jobs run one at a time, in
// the order posted. Posting is safe from any thread.
class MainExecutor {
public:
    virtual ~MainExecutor() = default;
    virtual void post(Job job) = 0;
    // Runs `job` once `delay` has passed on clock().
    virtual void postAfter(Duration delay, Job job) = 0;
    virtual const Clock& clock() const = 0;
};

// Background work, one job per call.
enum class Priority { userInitiated, utility, background };

class WorkerExecutor {
public:
    virtual ~WorkerExecutor() = default;
    virtual void spawn(Priority priority, Job job) = 0;
};

// A main executor for tests: nothing runs until the test says so, and time
// moves only through advance(). Jobs left at destruction are dropped.
class ManualExecutor final : public MainExecutor {
public:
    void post(Job job) override;
    void postAfter(Duration delay, Job job) override;
    const Clock& clock() const override { return clock_; }

    // Runs the posted jobs and those they post, until none is left; returns how many ran.
    size_t runPending();
    // Moves the clock forward by `by`, running each timer at its own moment
    // and everything ready after it.
    void advance(Duration by);
    size_t readyCount() const;
    size_t timerCount() const;

private:
    mutable std::mutex mutex_;
    FakeClock clock_;
    std::deque<Job> ready_;
    std::multimap<Instant, Job> timers_;  // equal moments keep their posting order
};

// Worker jobs for tests: held until the test runs them, on the test's thread.
class ManualWorkers final : public WorkerExecutor {
public:
    void spawn(Priority priority, Job job) override;

    // Runs the oldest job of the most urgent priority; false when none waits.
    bool runNext();
    // Runs jobs, including those spawned meanwhile, until none is left; returns how many ran.
    size_t runAll();
    size_t pendingCount() const;
    // The priority of each waiting job, oldest first.
    std::deque<Priority> pendingPriorities() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<Priority, Job>> jobs_;
};

// Gives the calling thread the scheduling priority of `priority`'s class (on
// Linux a nice value, which the threads it makes from then on take too).
void setThisThreadPriority(Priority priority);

// Each job on a thread of its own, detached, at a scheduling priority that
// matches its class: a long scan never waits for another.
class ThreadWorkers final : public WorkerExecutor {
public:
    void spawn(Priority priority, Job job) override;
};

}  // namespace spanwell
