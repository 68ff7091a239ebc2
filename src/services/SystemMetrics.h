#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/Date.h"
#include "services/SystemSample.h"
#include "kit/Clock.h"

namespace spanwell {

// Reads the figures from /proc and /sys below `root` ("" for the running
// system). Safe for overlapping readings: each stored counter set has its own
// lock, held only to compare and replace it.
class SystemMetricsReader {
public:
    struct Counters {
        uint64_t read = 0;     // bytes
        uint64_t written = 0;  // bytes
        Instant timestamp{};   // on the reader's clock
    };

    // `clock` measures the time between two disk readings; it should count suspend.
    explicit SystemMetricsReader(std::string root = "", const Clock& clock = bootClock());

    // Boot date, memory, swap, processor load and disk figures, in that order.
    SystemSample readSample();

    // From the kernel's boot time in whole seconds; now when it cannot be read.
    Date bootDate() const;
    // Busy share of the processor ticks since the previous call; 0 on the first
    // call and when /proc/stat cannot be read (the stored ticks then stay).
    double cpuUsage();
    // Each fills its own fields of `sample` and leaves the others, and those it
    // cannot read, as they are.
    void readMemory(SystemSample& sample) const;
    void readSwap(SystemSample& sample) const;
    void readDiskIO(SystemSample& sample);

private:
    // Busy share since the stored ticks, which `ticks` replace; 0 without them.
    double cpuUsageSince(const std::optional<std::array<uint64_t, 4>>& ticks);

    std::string root_;
    const Clock& clock_;
    std::mutex ioLock_;
    Counters previousIO_;
    std::mutex cpuLock_;
    std::array<uint64_t, 4> previousCPU_{};  // user, system, idle, nice
};

}  // namespace spanwell
