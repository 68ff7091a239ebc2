#include "kit/RunLoopExecutor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace spanwell {

RunLoopExecutor::RunLoopExecutor() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timerFd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (wakeFd_ < 0 || timerFd_ < 0) {
        if (wakeFd_ >= 0) ::close(wakeFd_);
        if (timerFd_ >= 0) ::close(timerFd_);
        throw std::runtime_error("cannot create the main run loop");
    }
    thread_ = std::thread([this] { run(); });
}

RunLoopExecutor::~RunLoopExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (isLoopThread()) thread_.detach();
    else thread_.join();
    ::close(wakeFd_);
    ::close(timerFd_);
}

void RunLoopExecutor::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

// Both wake the loop before letting go of the lock: a worker's post is then
// over before the loop can run the job it posted, so a loop destroyed right
// after that job never has its descriptor written to by a late wake().
void RunLoopExecutor::post(Job job) {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(job));
    wake();
}

void RunLoopExecutor::postAfter(Duration delay, Job job) {
    std::lock_guard lock(mutex_);
    timers_.emplace(clock().now() + std::max(delay, Duration::zero()), std::move(job));
    wake();  // the loop re-arms the timer for the earliest moment
}

void RunLoopExecutor::run() {
    for (;;) {
        std::vector<Job> batch;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            Instant now = clock().now();
            batch.swap(ready_);
            while (!timers_.empty() && timers_.begin()->first <= now) {
                batch.push_back(std::move(timers_.begin()->second));
                timers_.erase(timers_.begin());
            }
            itimerspec spec{};
            if (!timers_.empty()) {
                auto due = timers_.begin()->first;
                spec.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(due).count());
                spec.it_value.tv_nsec = static_cast<long>((due - std::chrono::seconds(spec.it_value.tv_sec)).count());
                if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
            }
            ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
        }
        if (!batch.empty()) {
            for (auto& job : batch) {
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_) return;
                }
                job();
            }
            continue;  // jobs may have posted more; look again before sleeping
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {timerFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        uint64_t count = 0;
        for (const pollfd& fd : fds) {
            if (fd.revents & POLLIN) {
                [[maybe_unused]] auto drained = ::read(fd.fd, &count, sizeof count);
            }
        }
    }
}

}  // namespace spanwell
