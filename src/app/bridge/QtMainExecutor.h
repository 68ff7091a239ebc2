#pragma once

#include <QObject>

#include <map>
#include <mutex>

#include "kit/Executors.h"

class QSocketNotifier;

namespace spanwell {

// The main executor of the desktop application: jobs run in the Qt event loop
// of the thread that made the executor, one per event, in posting order.
// postAfter counts on the boot clock (CLOCK_BOOTTIME through a timerfd), so a
// wait that spans a suspend ends at resume, where a QTimer would keep waiting
// for the time spent asleep. Posting is safe from any thread while the
// executor exists (it is made before the threads that post and outlives them).
// Jobs and timers still pending at destruction are dropped.
class QtMainExecutor final : public QObject, public MainExecutor {
    Q_OBJECT
public:
    explicit QtMainExecutor(QObject* parent = nullptr);
    ~QtMainExecutor() override;

    void post(Job job) override;
    void postAfter(Duration delay, Job job) override;
    const Clock& clock() const override { return bootClock(); }

    // Timers not yet run.
    size_t timerCount() const;

private:
    void runDueTimers();
    void armLocked();  // sets the timerfd to the earliest timer; mutex_ held

    // Receives the posted jobs: a child made once, so any thread may post to
    // it; Qt discards events still queued for it when it goes.
    QObject* receiver_ = nullptr;
    int timerFd_ = -1;
    QSocketNotifier* timerNotifier_ = nullptr;
    mutable std::mutex mutex_;
    std::multimap<Instant, Job> timers_;  // equal moments keep their posting order
};

}  // namespace spanwell
