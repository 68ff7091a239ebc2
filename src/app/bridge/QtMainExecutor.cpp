/*
 * Runs posted jobs as custom events on a child receiver, and delayed jobs from a multimap keyed by
 * due time, with one absolute boot-clock timerfd kept set to the earliest entry. When the
 * descriptor becomes readable, the notifier drains it, runDueTimers takes every due entry, rearms
 * for the rest and runs them.
 */
#include "app/bridge/QtMainExecutor.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace spanwell {

namespace {

// One posted job, delivered by the event loop of the receiver's thread.
class JobEvent final : public QEvent {
public:
    static QEvent::Type kind() {
        // Registered on the first call only, so every JobEvent and the receiver share one type id.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit JobEvent(Job job) : QEvent(kind()), job(std::move(job)) {}
    Job job;
};

class JobReceiver final : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* event) override {
        if (event->type() != JobEvent::kind()) return QObject::event(event);
        // Moved out so the job's captures are released when it returns, not when Qt deletes the
        // event.
        auto job = std::move(static_cast<JobEvent*>(event)->job);
        if (job) job();
        return true;
    }
};

}  // namespace

QtMainExecutor::QtMainExecutor(QObject* parent) : QObject(parent), receiver_(new JobReceiver(this)) {
    timerFd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timerFd_ < 0) throw std::runtime_error("cannot create the main executor's timer");
    timerNotifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
    connect(timerNotifier_, &QSocketNotifier::activated, this, [this] {
        uint64_t expirations = 0;
        // Reading the expiration count clears readability; unread, the notifier would fire again
        // at once.
        [[maybe_unused]] auto drained = ::read(timerFd_, &expirations, sizeof expirations);
        runDueTimers();
    });
}

QtMainExecutor::~QtMainExecutor() {
    delete timerNotifier_;
    ::close(timerFd_);
}

void QtMainExecutor::post(Job job) {
    QCoreApplication::postEvent(receiver_, new JobEvent(std::move(job)));
}

void QtMainExecutor::postAfter(Duration delay, Job job) {
    std::lock_guard lock(mutex_);
    // A negative delay is clamped to zero, making the job due at once.
    timers_.emplace(clock().now() + std::max(delay, Duration::zero()), std::move(job));
    armLocked();
}

size_t QtMainExecutor::timerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void QtMainExecutor::armLocked() {
    itimerspec spec{};  // all zero disarms
    if (!timers_.empty()) {
        auto due = timers_.begin()->first;
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(due);
        spec.it_value.tv_sec = static_cast<time_t>(seconds.count());
        spec.it_value.tv_nsec = static_cast<long>((due - seconds).count());
        // An absolute time of zero would disarm; the earliest moment is "now".
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void QtMainExecutor::runDueTimers() {
    std::vector<Job> due;
    {
        std::lock_guard lock(mutex_);
        Instant now = clock().now();
        // A moment equal to now counts as due; entries come out in key order, equal keys in
        // posting order.
        while (!timers_.empty() && timers_.begin()->first <= now) {
            due.push_back(std::move(timers_.begin()->second));
            timers_.erase(timers_.begin());
        }
        armLocked();
    }
    // Run after the lock is released, so a job may call postAfter, which takes the same mutex,
    // without deadlocking.
    for (auto& job : due) job();
}

}  // namespace spanwell
