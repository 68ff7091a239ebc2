/*
 * Implements the test executors and the threaded worker pool. ManualExecutor keeps ready jobs in a
 * deque and timers in a multimap keyed by due moment, both under one mutex, and runs each job only
 * after releasing it, so a job may post more. ManualWorkers holds spawned jobs until runNext picks
 * one by priority. ThreadWorkers starts a detached thread per job, which first lowers its own
 * priority.
 */
#include "kit/Executors.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace spanwell {

void ManualExecutor::post(Job job) {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(job));
}

void ManualExecutor::postAfter(Duration delay, Job job) {
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero: posting with -5ms at moment 100ms makes the job due at
    // 100ms, so the next runPending runs it.
    timers_.emplace(clock_.now() + std::max(delay, Duration::zero()), std::move(job));
}

size_t ManualExecutor::runPending() {
    size_t count = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            // Timers already due join the ready jobs, in the order they fell due.
            while (!timers_.empty() && timers_.begin()->first <= clock_.now()) {
                ready_.push_back(std::move(timers_.begin()->second));
                timers_.erase(timers_.begin());
            }
            if (ready_.empty()) return count;
            job = std::move(ready_.front());
            ready_.pop_front();
        }
        // The lock is already released here, so a job that posts lands in ready_ and runs in this
        // same call.
        job();
        ++count;
    }
}

void ManualExecutor::advance(Duration by) {
    Instant target;
    {
        std::lock_guard lock(mutex_);
        target = clock_.now() + by;
    }
    for (;;) {
        runPending();
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first > target) break;
        // Stepping to each timer's moment lets it see that moment as now: from 0, advancing 10ms
        // past timers at 3ms and 7ms runs them at 3 and 7, then sets 10.
        clock_.set(timers_.begin()->first);
    }
    {
        std::lock_guard lock(mutex_);
        clock_.set(target);
    }
    runPending();
}

size_t ManualExecutor::readyCount() const {
    std::lock_guard lock(mutex_);
    return ready_.size();
}

size_t ManualExecutor::timerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void ManualWorkers::spawn(Priority priority, Job job) {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(priority, std::move(job));
}

bool ManualWorkers::runNext() {
    Job job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return false;
        // Priorities are declared most urgent first; min_element keeps the oldest of equals.
        auto next = std::min_element(jobs_.begin(), jobs_.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
        job = std::move(next->second);
        jobs_.erase(next);
    }
    job();
    return true;
}

size_t ManualWorkers::runAll() {
    size_t count = 0;
    while (runNext()) ++count;
    return count;
}

size_t ManualWorkers::pendingCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

std::deque<Priority> ManualWorkers::pendingPriorities() const {
    std::lock_guard lock(mutex_);
    std::deque<Priority> out;
    for (const auto& [priority, job] : jobs_) out.push_back(priority);
    return out;
}

void setThisThreadPriority(Priority priority) {
    // On Linux a nice value set for the calling thread's id applies to that thread alone.
    int nice = priority == Priority::userInitiated ? 0 : priority == Priority::utility ? 5 : 10;
    if (nice > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

void ThreadWorkers::spawn(Priority priority, Job job) {
    std::thread([priority, job = std::move(job)] {
        setThisThreadPriority(priority);
        job();
    }).detach();
}

}  // namespace spanwell
