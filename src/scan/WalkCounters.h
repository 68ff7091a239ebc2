#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "scan/ScanProgress.h"

namespace spanwell {

// The memory limit of a walk: the process's footprint is compared with
// `budget` every `checkInterval` folders.
struct MemoryGuard {
    int64_t budget = 1'200'000'000;
    int64_t checkInterval = 512;  // never 0: a smaller value counts as 1

    // True when `directories` is a multiple of the interval.
    bool isDue(int64_t directories) const;
    // Throws ScanError::memoryBudgetExceeded when `footprint` is over the budget.
    void checkFootprint(int64_t footprint) const;
};

// Folders sampled between two progress reports.
inline constexpr int64_t progressInterval = 2000;

// The counts of one walk, shared by all its folders: progress every 2,000
// folders, the footprint's peak every 512, the memory guard at its interval.
class WalkCounters {
public:
    using Report = std::function<void(const ScanProgress&)>;
    // Where the footprint is read; MemoryFootprint::current by default.
    using FootprintSource = std::function<int64_t()>;

    WalkCounters(std::string stage, Report report, MemoryGuard guardian, int64_t expectedDirectories,
                 std::string home, FootprintSource footprint = {});

    // Counts one folder with its own file bytes. May throw ScanError.
    void visit(int64_t ownBytes, std::string_view path);

    // Takes back what visits counted: folders walked again are counted once.
    // Progress goes on from the highest count reported.
    void discount(int64_t directories, int64_t ownBytes);

    int64_t directories() const;
    int64_t bytes() const;
    int64_t peakFootprint() const;

    static constexpr int64_t footprintInterval = 512;

private:
    // Counted by every walking thread at once, without a lock: a report may
    // pair a folder count with bytes counted a moment earlier or later.
    std::atomic<int64_t> directories_{0};
    std::atomic<int64_t> bytes_{0};
    std::atomic<int64_t> peakFootprint_{0};
    const std::string stage_;
    const Report report_;
    const MemoryGuard guardian_;
    const int64_t expectedDirectories_;
    const std::string home_;
    const FootprintSource footprint_;
    std::mutex reportLock_;  // one report at a time, whichever thread visits
    int64_t reported_ = 0;   // the folder count of the last report, under reportLock_
};

// Lets a partial tree out at most once per interval; the first call passes.
class WalkThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit WalkThrottle(double intervalSeconds = 0.4) : interval_(intervalSeconds) {}

    bool ready(Clock::time_point now = Clock::now());

private:
    std::mutex lock_;
    std::optional<Clock::time_point> last_;
    const std::chrono::duration<double> interval_;
};

}  // namespace spanwell
