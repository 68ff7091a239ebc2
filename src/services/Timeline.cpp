/*
 * Turns a date-ordered series of history samples into report events. An event is made for each
 * consecutive pair whose free space or health score moved beyond the thresholds. eventFor builds
 * the localized title and detail from the later sample and rates the event with severityOf.
 * timelineEvents collects the events oldest first, then reverses them.
 */
#include "services/Timeline.h"

#include <algorithm>
#include <limits>

#include "model/Formatters.h"
#include "base/SaturatingMath.h"
#include "platform/Localization.h"

namespace spanwell {

namespace {

TimelineEvent::Severity severityOf(int64_t delta, int laterScore) {
    // A rise or an unchanged score is good; a fall is critical when the later score is below 50,
    // otherwise a warning.
    if (delta >= 0) return TimelineEvent::Severity::good;
    return laterScore < 50 ? TimelineEvent::Severity::critical : TimelineEvent::Severity::warning;
}

TimelineEvent eventFor(const HistorySample& later, int64_t freeChange, int64_t healthChange) {
    TimelineEvent event;
    event.id = UUID::random();
    event.date = later.date;
    // No change at all reads as a fall of zero.
    event.title = freeChange <= 0
                      ? localizedFormat("Free space fell by %@", {formatBytes(saturatingSubtract(0, freeChange))})
                      : localizedFormat("Free space rose by %@", {formatBytes(freeChange)});
    event.detail = localizedFormat("Memory pressure %@%% · swap %@",
                                   {formatWholeNumber(later.memoryPressure), formatBytes(later.swapBytes)});
    // Clamped so that a score difference outside the int range cannot wrap.
    event.delta = static_cast<int>(std::clamp<int64_t>(healthChange, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
    event.severity = severityOf(healthChange, later.healthScore);
    return event;
}

}  // namespace

std::vector<TimelineEvent> timelineEvents(const std::vector<HistorySample>& samples) {
    std::vector<TimelineEvent> events;
    // Fewer than two samples give no events.
    for (size_t i = 1; i < samples.size(); ++i) {
        const HistorySample& earlier = samples[i - 1];
        const HistorySample& later = samples[i];
        // Scores and byte counts come from a file, so the differences are taken
        // without overflow.
        const int64_t freeChange = saturatingSubtract(later.freeBytes, earlier.freeBytes);
        const int64_t healthChange = int64_t{later.healthScore} - earlier.healthScore;
        // A change exactly at a threshold makes no event: health moving by 2 does not, by 3 does.
        const bool bigFreeChange = freeChange > timelineFreeBytesThreshold || freeChange < -timelineFreeBytesThreshold;
        const bool bigHealthChange = healthChange > timelineHealthThreshold || healthChange < -timelineHealthThreshold;
        if (bigFreeChange || bigHealthChange) events.push_back(eventFor(later, freeChange, healthChange));
    }
    std::reverse(events.begin(), events.end());
    return events;
}

}  // namespace spanwell
