/*
 * Turns the saved scan history into what the performance report draws: six series of dated values
 * with colour, unit, format and caption, and the capped list of timeline events. It also supplies
 * the texts and colours for each series' change and each event. formatSeriesValue renders a value
 * by its series' format. The change helpers compare formatted texts, so a change too small to show
 * reads as no change.
 */
#include "screens/overview/PerformanceReportLook.h"

#include <cmath>

#include "app/ShownSizes.h"
#include "model/Formatters.h"
#include "platform/CurrentLocale.h"
#include "services/Timeline.h"

namespace spanwell {

namespace {

// One point per sample, in the history's order and carrying the sample's date; an empty history
// gives no points. The capture-less lambdas below convert to this function pointer.
std::vector<SeriesPoint> everySample(std::span<const HistorySample> history, double (*value)(const HistorySample&)) {
    std::vector<SeriesPoint> points;
    points.reserve(history.size());
    for (const HistorySample& sample : history) points.push_back({sample.date, value(sample)});
    return points;
}

}  // namespace

// Bytes are rounded to whole bytes before formatting; percent appends a sign to the whole-number
// text, which is why the percent series carry no unit.
std::string formatSeriesValue(SeriesFormat format, double value) {
    switch (format) {
    case SeriesFormat::bytes: return formatBytes(wholeBytes(value));
    case SeriesFormat::number: return formatWholeNumber(value);
    case SeriesFormat::percent: return formatWholeNumber(value) + "%";
    }
    // Reached only for a value outside the three formats; it yields empty text.
    return {};
}

// A series needs at least two samples to show any change.
bool hasEnoughHistory(std::span<const HistorySample> history) { return history.size() >= 2; }

std::vector<SeriesSpec> reportSeries(std::span<const HistorySample> history, int64_t reclaimableBytes,
                                     double sizeScale, double liveCpuUsage, Date now) {
    // Only the live figure is scaled by sizeScale here; the history's stored reclaimable bytes go
    // in unchanged.
    const double liveReclaimable = static_cast<double>(scaledBytes(reclaimableBytes, sizeScale));
    // The CPU and reclaimable series also take a live value and the current date through
    // liveSeries; the first four use only the history.
    return {
        {"Free space", NamedColor::accent, "",
         everySample(history, [](const HistorySample& s) { return static_cast<double>(s.freeBytes); }),
         SeriesFormat::bytes, "Measured after every scan"},
        {"Health score", NamedColor::green, "/ 100",
         everySample(history, [](const HistorySample& s) { return static_cast<double>(s.healthScore); }),
         SeriesFormat::number, "Free space, memory pressure and background load"},
        // The percent format ends in "%" already: no unit beside it.
        {"Memory pressure", NamedColor::orange, "",
         everySample(history, [](const HistorySample& s) { return s.memoryPressure; }), SeriesFormat::percent,
         "Wired plus compressed memory"},
        {"Swap in use", NamedColor::purple, "",
         everySample(history, [](const HistorySample& s) { return static_cast<double>(s.swapBytes); }),
         SeriesFormat::bytes, "Grows as free disk shrinks"},
        {"CPU usage", NamedColor::teal, "",
         liveSeries(history, [](const HistorySample& s) { return s.cpuUsage; }, liveCpuUsage, now),
         SeriesFormat::percent, "Sampled at each scan"},
        {"Reclaimable", NamedColor::pink, "",
         liveSeries(
             history,
             [](const HistorySample& s) -> std::optional<double> {
                 // A sample without a reclaimable figure gives no value rather than zero.
                 if (!s.reclaimableBytes) return std::nullopt;
                 return static_cast<double>(*s.reclaimableBytes);
             },
             liveReclaimable, now),
         SeriesFormat::bytes, "Junk that builds up over time"},
    };
}

std::vector<TimelineEvent> shownEvents(const std::vector<HistorySample>& history) {
    std::vector<TimelineEvent> events = timelineEvents(history);
    // Keeps the first shownEventLimit events in the order timelineEvents returns them.
    if (events.size() > shownEventLimit) events.resize(shownEventLimit);
    return events;
}

// An empty series reads as 0.
double latestValue(std::span<const SeriesPoint> points) { return points.empty() ? 0 : points.back().value; }

// The change is last minus first, ignoring the points between; it is 0 for an empty or one-point
// series.
double seriesChange(std::span<const SeriesPoint> points) {
    if (points.empty()) return 0;
    return points.back().value - points.front().value;
}

// For example, a byte change that formats the same as zero counts as none, so no sign or colour
// claims a change the text cannot show.
bool changeReadsAsZero(std::span<const SeriesPoint> points, SeriesFormat format) {
    return formatSeriesValue(format, std::abs(seriesChange(points))) == formatSeriesValue(format, 0);
}

std::string seriesChangeText(std::span<const SeriesPoint> points, SeriesFormat format) {
    // The sign comes from the unrounded change, and a fall uses the minus character U+2212 rather
    // than a hyphen.
    if (changeReadsAsZero(points, format)) return "\u00B10";
    const double change = seriesChange(points);
    return (change >= 0 ? "+" : "\u2212") + formatSeriesValue(format, std::abs(change));
}

NamedColor seriesChangeColor(std::span<const SeriesPoint> points, SeriesFormat format) {
    if (changeReadsAsZero(points, format)) return NamedColor::secondary;
    return seriesChange(points) >= 0 ? NamedColor::green : NamedColor::red;
}

// The "MMMd" skeleton asks the locale for an abbreviated month and a day in its own order.
std::string eventDateText(Date date) { return formatDateSkeleton(date, "MMMd"); }

NamedColor severityColor(TimelineEvent::Severity severity) {
    switch (severity) {
    case TimelineEvent::Severity::good: return NamedColor::green;
    case TimelineEvent::Severity::warning: return NamedColor::orange;
    case TimelineEvent::Severity::critical: return NamedColor::red;
    case TimelineEvent::Severity::neutral: return NamedColor::secondary;
    }
    // Reached only for a value outside the four severities.
    return NamedColor::secondary;
}

std::string eventDeltaText(int delta) { return formatSignedCount(delta); }

// Only a gain of at least 1 is green; a drop shares the secondary colour with no change rather
// than turning red.
NamedColor eventDeltaColor(int delta) { return delta >= 1 ? NamedColor::green : NamedColor::secondary; }

}  // namespace spanwell
