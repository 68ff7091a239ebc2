#include "scan/WalkCounters.h"

#include <algorithm>
#include <utility>

#include "model/Formatters.h"
#include "base/SaturatingMath.h"
#include "platform/MemoryFootprint.h"
#include "scan/ScanError.h"

namespace spanwell {

bool MemoryGuard::isDue(int64_t directories) const {
    return directories % std::max<int64_t>(checkInterval, 1) == 0;
}

void MemoryGuard::checkFootprint(int64_t footprint) const {
    if (footprint > budget) throw ScanError::memoryBudgetExceeded(footprint, budget);
}

WalkCounters::WalkCounters(std::string stage, Report report, MemoryGuard guardian, int64_t expectedDirectories,
                           std::string home, FootprintSource footprint)
    : stage_(std::move(stage)),
      report_(std::move(report)),
      guardian_(guardian),
      expectedDirectories_(expectedDirectories),
      home_(std::move(home)),
      footprint_(footprint ? std::move(footprint) : FootprintSource(&MemoryFootprint::current)) {}

void WalkCounters::visit(int64_t ownBytes, std::string_view path) {
    std::optional<ScanProgress> progress;
    int64_t directories;
    {
        std::lock_guard guard(lock_);
        directories = ++directories_;
        bytes_ = saturatingAdd(bytes_, ownBytes);
        if (directories % progressInterval == 0) {
            double fraction = expectedDirectories_ < 1
                                  ? 0.0
                                  : std::min(0.99, static_cast<double>(directories) /
                                                       static_cast<double>(expectedDirectories_));
            progress = ScanProgress{stage_, displayText(displayPath(path, home_)), directories, bytes_, fraction};
        }
    }
    std::optional<int64_t> sampled;
    if (directories % footprintInterval == 0) {
        sampled = footprint_();
        std::lock_guard guard(lock_);
        peakFootprint_ = std::max(peakFootprint_, *sampled);
    }
    // One reading serves both when the intervals meet.
    if (guardian_.isDue(directories)) guardian_.checkFootprint(sampled ? *sampled : footprint_());
    if (progress && report_) report_(*progress);
}

int64_t WalkCounters::directories() const {
    std::lock_guard guard(lock_);
    return directories_;
}

int64_t WalkCounters::bytes() const {
    std::lock_guard guard(lock_);
    return bytes_;
}

int64_t WalkCounters::peakFootprint() const {
    std::lock_guard guard(lock_);
    return peakFootprint_;
}

bool WalkThrottle::ready(Clock::time_point now) {
    std::lock_guard guard(lock_);
    if (last_ && now - *last_ < interval_) return false;
    last_ = now;
    return true;
}

}  // namespace spanwell
