#pragma once

#include <vector>

#include "model/HistoryRecords.h"

namespace spanwell {

// Free bytes must change by more than this between two samples to make an event…
inline constexpr int64_t timelineFreeBytesThreshold = 2'000'000'000;
// …or the health score by more than this.
inline constexpr int timelineHealthThreshold = 2;

// The events of the performance report from consecutive pairs of `samples`
// (ascending by date), newest first. Each call gives fresh ids.
std::vector<TimelineEvent> timelineEvents(const std::vector<HistorySample>& samples);

}  // namespace spanwell
