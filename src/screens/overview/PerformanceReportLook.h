#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/HistoryRecords.h"
#include "model/NamedColor.h"
#include "screens/overview/SeriesChartLook.h"

namespace spanwell {

// What the performance report shows, from the store's history and the live sample.

// How a series' values read.
enum class SeriesFormat {
    bytes,    // truncated toward zero to whole bytes, then formatBytes
    number,   // formatWholeNumber
    percent,  // formatWholeNumber followed by "%"
};

std::string formatSeriesValue(SeriesFormat format, double value);

// One trend card.
struct SeriesSpec {
    std::string title;  // a localization key
    NamedColor tint;
    std::string unit;   // shown beside the latest value; empty for none
    std::vector<SeriesPoint> points;  // oldest first
    SeriesFormat format;
    std::string note;   // a localization key
};

// The charts need two samples; with fewer the report shows its empty state.
bool hasEnoughHistory(std::span<const HistorySample> history);

// The samples that carry the field `value` reads (nothing: skipped), in
// history order, then the live value at `now`: so always at least one point.
template <class Field>
std::vector<SeriesPoint> liveSeries(std::span<const HistorySample> history, Field value, double liveValue, Date now) {
    std::vector<SeriesPoint> points;
    for (const HistorySample& sample : history)
        if (std::optional<double> v = value(sample)) points.push_back({sample.date, *v});
    points.push_back({now, liveValue});
    return points;
}

// The six series in card order: free space, health score, memory pressure,
// swap, processor use (ending with `liveCpuUsage`) and reclaimable bytes
// (ending with the plan's bytes times `sizeScale`, rounded).
std::vector<SeriesSpec> reportSeries(std::span<const HistorySample> history, int64_t reclaimableBytes,
                                     double sizeScale, double liveCpuUsage, Date now);

// The "What changed" list: the 20 newest events of the history.
inline constexpr size_t shownEventLimit = 20;
std::vector<TimelineEvent> shownEvents(const std::vector<HistorySample>& history);

// The headline and change of a series card.
double latestValue(std::span<const SeriesPoint> points);
// Last value less first; 0 for fewer than two points.
double seriesChange(std::span<const SeriesPoint> points);
// A change that formats as zero counts as none, though the numbers differ.
bool changeReadsAsZero(std::span<const SeriesPoint> points, SeriesFormat format);
// "±0", or "+" / "−" (U+2212) before the formatted size of the change.
std::string seriesChangeText(std::span<const SeriesPoint> points, SeriesFormat format);
// Secondary for no change, green for a rise, red for a fall.
NamedColor seriesChangeColor(std::span<const SeriesPoint> points, SeriesFormat format);

// An event row's parts.
std::string eventDateText(Date date);  // abbreviated month and day
NamedColor severityColor(TimelineEvent::Severity severity);
std::string eventDeltaText(int delta);  // formatSignedCount
NamedColor eventDeltaColor(int delta);  // green from 1 up, else secondary

}  // namespace spanwell
