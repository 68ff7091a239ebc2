#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/components/SegmentedBarLayout.h"
#include "base/Date.h"
#include "model/HistoryRecords.h"
#include "model/NamedColor.h"
#include "model/PlanRecords.h"
#include "model/ScanRecords.h"
#include "services/SystemSample.h"

namespace spanwell {

// What the dashboard shows, from the store's and the live monitor's values.
// Texts come back localized; colours as model colour names.

// ---- The volume summary ----

// free / total × 100; 0 for a volume whose total is below 1 byte.
double freePercent(const VolumeInfo& volume);
// Less than 10 % free, or a total below 1 byte.
bool isNearlyFull(const VolumeInfo& volume);

// The headline's colour: red below 5 % free (or without a total), orange
// below 10 %, else none (the primary text colour).
std::optional<NamedColor> freeSpaceColor(const VolumeInfo& volume);
// "<name> · <format>".
std::string volumeCaption(const VolumeInfo& volume);
// "available of <total>".
std::string availableOfText(const VolumeInfo& volume);
// The sentence under the headline: the "Only …% free" warning when nearly
// full, else the headroom sentence.
std::string freeSpaceSentence(const VolumeInfo& volume);

enum class HealthBand { low, middle, high };
// Up to 49 low, 50 to 74 middle, 75 and above high.
HealthBand healthBand(int64_t score);
// Red, orange or green.
NamedColor healthTint(HealthBand band);
// "Needs attention", "Could be better" or "Healthy".
std::string healthWord(HealthBand band);
// The share of the gauge's ring: the score out of 100, kept within 0…1.
double healthGaugeFraction(int64_t score);
// How the score changed over the history (oldest sample first).
std::string healthTrendText(const std::vector<HistorySample>& history);

// One part of the category bar and its legend entry; the free space comes
// last and has no colour.
struct CategorySegment {
    std::string name;
    int64_t bytes = 0;                // scaled for categories, as it is for the free space
    std::optional<NamedColor> color;  // none: the free space
    friend bool operator==(const CategorySegment&, const CategorySegment&) = default;
};
std::vector<CategorySegment> categorySegments(const std::vector<StorageCategory>& categories,
                                              const VolumeInfo& volume, double sizeScale);
// The scan's categories with the Trash at its measured size (the scan's
// trashBytes, which the plan's "Empty the Trash" line also shows): the walk
// counted the Trash folder when it passed it, and a cleanup or a removal
// since may have filled or emptied it. An empty Trash has no entry; the rest
// stay largest first, equal sizes in their order.
std::vector<StorageCategory> withMeasuredTrash(std::vector<StorageCategory> categories, int64_t trashBytes);
// The bar's segments, in order: each category in its colour, the free space in the quiet fill.
std::vector<BarSegment> barSegments(const std::vector<CategorySegment>& segments);

// ---- The stat tiles ----

struct StatTileContent {
    std::string label;  // localized
    std::string value;
    std::string unit;
    double fraction = 0;  // the meter's share; not clamped here
    NamedColor tint = NamedColor::accent;
    std::string note;  // localized
    friend bool operator==(const StatTileContent&, const StatTileContent&) = default;
};
// Free space, memory pressure, bytes written since boot and the plan's reclaimable bytes.
std::array<StatTileContent, 4> statTiles(const VolumeInfo& volume, const SystemSample& sample, size_t planItemCount,
                                         int64_t reclaimableBytes, double sizeScale, Date now);

// The longest uptime for which no daily rate is projected, plus one second.
inline constexpr double dailyRateMinimumUptime = 21'600;
// Seconds since the sample's boot date.
double uptimeSeconds(const SystemSample& sample, Date now);
// The bytes written per day since boot, once the uptime reaches six hours.
std::optional<int64_t> dailyWriteRate(const SystemSample& sample, Date now);

// ---- The suggested plan ----

// "Approve and Clean" stages the plan items that are ticked and still in the
// plan; it is offered only while there is one.
bool canApprovePlan(const std::vector<PlanItem>& selectedPlan);
// The row's size column: "varies" for thinning snapshots, else the scaled bytes.
std::string planRowSize(const PlanItem& item, double sizeScale);
// The row's pill: "Review" in orange or "Safe" in green.
struct RiskPill {
    std::string text;  // localized
    NamedColor tint;
    friend bool operator==(const RiskPill&, const RiskPill&) = default;
};
RiskPill riskPill(CleanupRisk risk);

// ---- The live activity ----

struct LiveMeterContent {
    std::string name;
    double fraction = 0;
    std::string readout;
    NamedColor tint = NamedColor::accent;
    friend bool operator==(const LiveMeterContent&, const LiveMeterContent&) = default;
};
// Disk read, disk write, memory pressure, swap and processor.
std::array<LiveMeterContent, 5> liveMeters(const SystemSample& sample);
// The read and write rates together, per second.
std::string liveThroughput(const SystemSample& sample);
// "Up …, … written to the internal drive…", and the nearly-full warning.
std::string liveFooter(const SystemSample& sample, const VolumeInfo& volume, Date now);

// ---- The layout ----

inline constexpr int planCardMinimumWidth = 480;
inline constexpr int liveCardWidth = 360;
inline constexpr int dashboardCardSpacing = 16;
// Whether the plan and live cards stand side by side in `contentWidth`,
// given the plan card's ideal width; else they are stacked.
bool dashboardSideBySide(int contentWidth, int planIdealWidth);

}  // namespace spanwell
