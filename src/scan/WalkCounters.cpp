/*
 * Keeps a walk's running counts from every walking thread at once. Folders and bytes are atomics
 * updated without a lock, and the process footprint is sampled to track its peak and feed the
 * memory guard. Progress reports go out under a mutex. visit() runs once per folder and may throw
 * when the guard trips. discount() takes back a folder walked again, while reported_ keeps the
 * reported count from ever going backwards. WalkThrottle is a separate time gate that lets a
 * partial tree out at most once per interval.
 */
#include "scan/WalkCounters.h"

#include <algorithm>
#include <utility>

#include "model/Formatters.h"
#include "base/SaturatingMath.h"
#include "platform/MemoryFootprint.h"
#include "scan/ScanError.h"

namespace spanwell {

bool MemoryGuard::isDue(int64_t directories) const {
    // The interval is clamped to at least 1, so the modulo never divides by zero; with 0 or a
    // negative value every folder is due.
    return directories % std::max<int64_t>(checkInterval, 1) == 0;
}

void MemoryGuard::checkFootprint(int64_t footprint) const {
    // Only a footprint strictly above the budget throws; one equal to it passes.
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
    // fetch_add returns the count before this folder; adding 1 gives the number this visit stands
    // for.
    const int64_t directories = directories_.fetch_add(1, std::memory_order_relaxed) + 1;
    int64_t bytes = bytes_.load(std::memory_order_relaxed);
    // A saturating add cannot be done with fetch_add. On a lost race, `bytes` is reloaded and the
    // sum recomputed.
    while (!bytes_.compare_exchange_weak(bytes, saturatingAdd(bytes, ownBytes), std::memory_order_relaxed)) {
    }
    std::optional<int64_t> sampled;
    if (directories % footprintInterval == 0) {
        sampled = footprint_();
        int64_t peak = peakFootprint_.load(std::memory_order_relaxed);
        // The loop only ever raises the peak. It stops early when another thread already stored a
        // higher value.
        while (peak < *sampled && !peakFootprint_.compare_exchange_weak(peak, *sampled, std::memory_order_relaxed)) {
        }
    }
    // One reading serves both when the intervals meet.
    if (guardian_.isDue(directories)) guardian_.checkFootprint(sampled ? *sampled : footprint_());
    if (directories % progressInterval == 0 && report_) {
        // An unknown expectation (below 1) reports 0. Otherwise the fraction is capped at 0.99 so
        // progress never reads as finished, e.g. 5,000 folders of 4,000 expected gives 0.99.
        double fraction = expectedDirectories_ < 1
                              ? 0.0
                              : std::min(0.99, static_cast<double>(directories) /
                                                   static_cast<double>(expectedDirectories_));
        std::lock_guard lock(reportLock_);
        // Folders walked again are discounted first: a count reached before
        // is not reported twice.
        if (directories <= reported_) return;
        reported_ = directories;
        // Bytes are read again here, so a report may include bytes from visits after this folder.
        report_(ScanProgress{stage_, displayText(displayPath(path, home_)), directories,
                             bytes_.load(std::memory_order_relaxed), fraction});
    }
}

void WalkCounters::discount(int64_t directories, int64_t ownBytes) {
    directories_.fetch_sub(directories, std::memory_order_relaxed);
    int64_t bytes = bytes_.load(std::memory_order_relaxed);
    // Bytes are floored at 0, so taking back more than is counted leaves 0 rather than a negative
    // total.
    while (!bytes_.compare_exchange_weak(bytes, std::max<int64_t>(0, bytes - ownBytes), std::memory_order_relaxed)) {
    }
}

int64_t WalkCounters::directories() const { return directories_.load(std::memory_order_relaxed); }

int64_t WalkCounters::bytes() const { return bytes_.load(std::memory_order_relaxed); }

int64_t WalkCounters::peakFootprint() const { return peakFootprint_.load(std::memory_order_relaxed); }

bool WalkThrottle::ready(Clock::time_point now) {
    std::lock_guard guard(lock_);
    // The first call passes because last_ is empty. A refused call leaves last_ alone, so the
    // interval runs from the last call that passed.
    if (last_ && now - *last_ < interval_) return false;
    last_ = now;
    return true;
}

}  // namespace spanwell
