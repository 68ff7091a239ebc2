#include "app/components/SegmentedBarLayout.h"

#include <algorithm>
#include <cmath>

namespace spanwell {

std::vector<BarSpan> barSpans(const std::vector<BarSegment>& segments, double width) {
    std::vector<BarSpan> spans(segments.size());
    width = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    // Summed as doubles: sizes that overflow 64 bits together still share the bar.
    double total = 0;
    for (const BarSegment& segment : segments) total += static_cast<double>(std::max<int64_t>(0, segment.size));
    if (total <= 0) return spans;
    // From the running sums, so that the last counted segment ends exactly at the bar's end.
    double counted = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const double start = width * (counted / total);
        counted += static_cast<double>(std::max<int64_t>(0, segments[i].size));
        const double end = std::min(width, width * (counted / total));
        spans[i] = {start, std::max(0.0, end - start)};
    }
    return spans;
}

std::vector<BarFill> barFills(const std::vector<BarSegment>& segments, double width) {
    const std::vector<BarSpan> spans = barSpans(segments, width);
    std::vector<BarFill> fills;
    for (size_t i = 0; i < segments.size(); ++i)
        if ((segments[i].color || segments[i].quiet) && spans[i].length > 0)
            fills.push_back({spans[i], segments[i].color});
    return fills;
}

}  // namespace spanwell
