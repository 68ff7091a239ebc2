/*
 * Parts of one run are handed out through counters guarded by one mutex. run() publishes the job
 * and wakes the crew. Each thread, the caller included, then pulls parts through runNext(), and
 * done_ wakes the caller once no part is left and none is running. The destructor sets ending_ and
 * joins every thread.
 */
#include "platform/ThreadCrew.h"

#include <system_error>

namespace spanwell {

ThreadCrew::ThreadCrew(unsigned threads) {
    threads_.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
        // No thread to spare: the crew works with those it has.
    }
}

ThreadCrew::~ThreadCrew() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// The lock is released while job(part) runs, so other threads can take parts at the same time.
bool ThreadCrew::runNext(std::unique_lock<std::mutex>& lock) {
    if (!job_ || next_ >= parts_) return false;
    const size_t part = next_++;
    const auto& job = *job_;
    ++running_;
    lock.unlock();
    job(part);
    lock.lock();
    if (--running_ == 0 && next_ >= parts_) done_.notify_all();
    return true;
}

void ThreadCrew::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return ending_ || (job_ && next_ < parts_); });
        if (ending_) return;
        while (runNext(lock)) {
        }
    }
}

void ThreadCrew::run(size_t parts, const std::function<void(size_t)>& job) {
    std::unique_lock lock(mutex_);
    job_ = &job;
    parts_ = parts;
    next_ = 0;
    running_ = 0;
    if (parts > 1) work_.notify_all();
    while (runNext(lock)) {
    }
    // Waiting for running_ to reach zero keeps `job` alive, since a crew thread may still be
    // inside job(part) after the caller runs out of parts.
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
}

}  // namespace spanwell
