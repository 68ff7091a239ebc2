/*
 * Computes the health score: a base value is looked up by the free ratio and the memory-pressure
 * column, fixed penalties for swap, cleanable bytes and enabled login items are subtracted, and
 * the result is rounded and clamped to 0…100.
 */
#include "services/HealthScore.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/SaturatingMath.h"

namespace spanwell {

namespace {

// Rows by free ratio (strictly below the bound), columns by memory pressure:
// ≤ 60, ≤ 80, above.
struct BaseRow {
    double ratioBelow;
    std::array<int, 3> byPressure;
};

constexpr std::array<BaseRow, 5> baseRows{{
    {0.03, {55, 47, 40}},
    {0.05, {65, 57, 50}},
    {0.10, {75, 67, 60}},
    {0.15, {88, 80, 73}},
    {0.20, {95, 87, 80}},
}};
constexpr std::array<int, 3> roomyRow{100, 92, 85};

int baseValue(const VolumeInfo& volume, double pressure) {
    // For example, pressure 70 selects column 1 and pressure 80 still selects column 1.
    const size_t column = pressure > 80 ? 2 : pressure > 60 ? 1 : 0;
    // A volume that reports no capacity (the placeholder scan) counts as roomy.
    if (volume.total <= 0) return roomyRow[column];
    const double ratio = static_cast<double>(volume.free) / static_cast<double>(volume.total);
    // Rows are ascending, so the first bound above the ratio wins: 8 GB free of 100 gives 0.08,
    // which falls in the 0.10 row, so 67 at pressure 70.
    for (const BaseRow& row : baseRows)
        if (ratio < row.ratioBelow) return row.byPressure[column];
    return roomyRow[column];
}

int swapPenalty(const SystemSample& sample) {
    // The negated test also returns 0 when swapTotal is NaN.
    if (!(sample.swapTotal > 0)) return 0;
    // The divisor is at least 1, so a reported memory size of zero cannot divide by zero.
    const double ratio = sample.swapUsed / std::max(sample.physicalMemory, 1.0);
    if (ratio > 1) return 15;
    if (ratio > 0.5) return 8;
    return 0;
}

int cleanablePenalty(const std::vector<TempItem>& items) {
    int64_t total = 0;
    // Saturating, so a huge list cannot overflow the total.
    for (const TempItem& item : items) total = saturatingAdd(total, item.bytes);
    if (total > 40'000'000'000) return 10;
    if (total > 15'000'000'000) return 5;
    return 0;
}

int loginItemPenalty(int64_t enabled) {
    if (enabled > 40) return 8;
    if (enabled > 25) return 4;
    return 0;
}

}  // namespace

int healthScore(const ScanResult& scan, const SystemSample& sample) {
    double value = baseValue(scan.volume, sample.memoryPressure);
    value -= swapPenalty(sample);
    value -= cleanablePenalty(scan.temporaryItems);
    value -= loginItemPenalty(scan.enabledLoginItemCount());
    // For example, 67 − 8 − 5 − 4 = 50; a sum below 0 gives 0.
    return static_cast<int>(std::clamp(std::round(value), 0.0, 100.0));
}

}  // namespace spanwell
