#pragma once

#include <memory>
#include <optional>

#include "services/SystemMetrics.h"
#include "kit/Executors.h"
#include "kit/Field.h"
#include "kit/Task.h"

namespace spanwell {

// Publishes the latest SystemSample, read about once a second while sampling
// is on. Lives on the main executor: every member is used from its jobs only.
class LiveMonitor : public std::enable_shared_from_this<LiveMonitor> {
public:
    // Starts sampling at once; the first reading follows without waiting a
    // second. `reader` is kept across restarts, so the first reading after a
    // pause already has rates averaged over the pause.
    static std::shared_ptr<LiveMonitor> create(MainExecutor& main, WorkerExecutor& workers,
                                               std::shared_ptr<SystemMetricsReader> reader);

    // The zero sample until the first reading; a reading equal to the shown
    // one notifies no one.
    const Field<SystemSample>& sample() const { return sample_; }
    const Field<bool>& isSampling() const { return isSampling_; }
    // A new value restarts the loop (or stops it); the same value does nothing.
    void setSampling(bool on);
    // The running loop, or the last one, cancelled.
    const Field<std::optional<TaskHandle>>& task() const { return task_; }

    // Cancels the loop, then starts a new one when sampling is on.
    void restartSampling();

    // Shows `reading` as a reading of the loop would be shown. For stand-ins of
    // the machine (pictures, tests) on a monitor that is not sampling: a
    // running loop's next reading replaces it.
    void show(const SystemSample& reading) { sample_.set(reading); }

private:
    LiveMonitor(MainExecutor& main, WorkerExecutor& workers, std::shared_ptr<SystemMetricsReader> reader);
    // Stores a reading; false when the monitor is gone.
    static bool store(const std::weak_ptr<LiveMonitor>& monitor, const SystemSample& reading);
    static Task samplingLoop(std::weak_ptr<LiveMonitor> monitor, std::shared_ptr<SystemMetricsReader> reader);

    MainExecutor& main_;
    WorkerExecutor& workers_;
    Field<SystemSample> sample_;
    Field<bool> isSampling_{true};
    const std::shared_ptr<SystemMetricsReader> reader_;
    Field<std::optional<TaskHandle>> task_;
};

}  // namespace spanwell
