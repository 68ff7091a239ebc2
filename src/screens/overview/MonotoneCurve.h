#pragma once

#include <span>
#include <vector>

namespace spanwell {

struct CurvePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// One piece of a curve: a cubic Bézier from `from` to `to`.
struct CubicSegment {
    CurvePoint from, control1, control2, to;
};

// A smooth curve through `points` (in ascending x; equal x allowed) that
// never overshoots them: between two neighbouring points it moves only one
// way, so it stays within their values. The tangents are Steffen's (each at
// most twice the smaller neighbouring slope), the two ends take the slope
// their segment leaves. Two points at the same x, or too close for a finite
// slope, are joined by a straight line, and the curve starts afresh on either
// side. One segment per neighbouring pair; none for fewer than two points.
std::vector<CubicSegment> monotoneCurve(std::span<const CurvePoint> points);

// The point at `t` (0…1) of a segment.
CurvePoint pointAt(const CubicSegment& segment, double t);

}  // namespace spanwell
