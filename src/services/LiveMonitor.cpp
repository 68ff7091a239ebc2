#include "services/LiveMonitor.h"

#include <chrono>

namespace spanwell {

LiveMonitor::LiveMonitor(MainExecutor& main, WorkerExecutor& workers, std::shared_ptr<SystemMetricsReader> reader)
    : main_(main), workers_(workers), sample_(SystemSample::zero()), reader_(std::move(reader)) {}

std::shared_ptr<LiveMonitor> LiveMonitor::create(MainExecutor& main, WorkerExecutor& workers,
                                                 std::shared_ptr<SystemMetricsReader> reader) {
    std::shared_ptr<LiveMonitor> monitor(new LiveMonitor(main, workers, std::move(reader)));
    monitor->restartSampling();
    return monitor;
}

void LiveMonitor::setSampling(bool on) {
    if (isSampling_.get() == on) return;
    isSampling_.set(on);
    restartSampling();
}

void LiveMonitor::restartSampling() {
    // The cancelled handle stays stored until a new loop replaces it.
    if (task_.get()) task_->value().cancel();
    if (!isSampling_.get()) return;
    task_.set(startTask(main_, workers_, samplingLoop(weak_from_this(), reader_)));
}

Task LiveMonitor::samplingLoop(std::weak_ptr<LiveMonitor> monitor, std::shared_ptr<SystemMetricsReader> reader) {
    using namespace std::chrono_literals;
    TaskHandle self = co_await thisTask();
    const auto readOnce = [reader] { return reader->readSample(); };
    while (!self.isCancelled()) {
        // The main thread stays free while the reading runs.
        SystemSample reading = co_await onWorker(Priority::utility, readOnce);
        // A loop switched off meanwhile drops its reading.
        if (self.isCancelled() || !store(monitor, reading)) co_return;
        try {
            co_await sleepFor(1s);
        } catch (const CancellationError&) {
            // A sleep cut short ends the loop through its condition.
        }
    }
}

bool LiveMonitor::store(const std::weak_ptr<LiveMonitor>& monitor, const SystemSample& reading) {
    // Held only here, not across the sleep: the monitor may go away meanwhile.
    auto owner = monitor.lock();
    if (!owner) return false;
    owner->sample_.set(reading);
    return true;
}

}  // namespace spanwell
