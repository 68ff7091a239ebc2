#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/Date.h"
#include "services/SystemSample.h"
#include "kit/Clock.h"

namespace spanwell {

using DiskNames = std::set<std::string, std::less<>>;

// The internal hardware disks below `root` ("" for the running system), whole
// disks only, by name: the disks whose transfers a reading counts.
DiskNames internalDisks(const std::string& root);

// Reads the figures from /proc and /sys below `root` ("" for the running
// system). Safe for overlapping readings: each stored counter set has its own
// lock, held only to compare and replace it.
//
// The disk layout in /sys takes a hundred and more calls to read, so it is
// read at the first disk reading and again only when the devices that
// /proc/diskstats lists (numbers and names) change.
class SystemMetricsReader {
public:
    // How the disk layout is read: internalDisks, or a stand-in in tests.
    using DiskLayoutReader = std::function<DiskNames(const std::string& root)>;

    struct Counters {
        uint64_t read = 0;     // bytes
        uint64_t written = 0;  // bytes
        Instant timestamp{};   // on the reader's clock
    };

    // `clock` measures the time between two disk readings; it should count suspend.
    explicit SystemMetricsReader(std::string root = "", const Clock& clock = bootClock(),
                                 DiskLayoutReader diskLayout = internalDisks);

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
    // The internal disks for the devices listed in `devices` (the leading
    // numbers and names of /proc/diskstats' lines).
    std::shared_ptr<const DiskNames> internalDisksFor(const std::string& devices);

    std::string root_;
    const Clock& clock_;
    const DiskLayoutReader diskLayout_;
    std::mutex layoutLock_;
    std::string layoutDevices_;
    std::shared_ptr<const DiskNames> layout_;  // nothing until the first disk reading
    std::mutex ioLock_;
    Counters previousIO_;
    std::mutex cpuLock_;
    std::array<uint64_t, 4> previousCPU_{};  // user, system, idle, nice
};

}  // namespace spanwell
