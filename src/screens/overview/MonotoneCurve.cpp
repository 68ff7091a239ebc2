#include "screens/overview/MonotoneCurve.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace spanwell {

namespace {

double sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// The slope of the segment from `a` to `b`; nothing where it is not a
// finite number (the same x, or a step too steep to hold).
std::optional<double> slopeBetween(const CurvePoint& a, const CurvePoint& b) {
    const double run = b.x - a.x;
    if (!(run > 0)) return std::nullopt;
    const double slope = (b.y - a.y) / run;
    if (!std::isfinite(slope)) return std::nullopt;
    return slope;
}

// Steffen's tangent at a point between two smooth segments: zero at a turn,
// else bounded by the smaller slope and by the slope of the parabola through
// the three points, which keeps each segment monotone.
double innerTangent(double slopeBefore, double runBefore, double slopeAfter, double runAfter) {
    const double parabola = (slopeBefore * runAfter + slopeAfter * runBefore) / (runBefore + runAfter);
    const double bound = std::min({std::abs(slopeBefore), std::abs(slopeAfter), 0.5 * std::abs(parabola)});
    const double tangent = (sign(slopeBefore) + sign(slopeAfter)) * bound;
    return std::isfinite(tangent) ? tangent : 0.0;
}

// An end tangent from its segment's slope and the tangent at the segment's
// other end (when that one is an inner point): between half and one and a
// half times the slope, so the end segment stays monotone too.
double endTangent(double slope, std::optional<double> otherEnd) {
    if (!otherEnd) return slope;
    return (3 * slope - *otherEnd) / 2;
}

}  // namespace

std::vector<CubicSegment> monotoneCurve(std::span<const CurvePoint> points) {
    const size_t count = points.size();
    if (count < 2) return {};
    std::vector<std::optional<double>> slopes(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) slopes[i] = slopeBetween(points[i], points[i + 1]);

    // Inner tangents where a point sits between two smooth segments.
    std::vector<std::optional<double>> tangents(count);
    for (size_t i = 1; i + 1 < count; ++i) {
        if (!slopes[i - 1] || !slopes[i]) continue;
        tangents[i] = innerTangent(*slopes[i - 1], points[i].x - points[i - 1].x, *slopes[i],
                                   points[i + 1].x - points[i].x);
    }

    std::vector<CubicSegment> segments;
    segments.reserve(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        const CurvePoint& a = points[i];
        const CurvePoint& b = points[i + 1];
        if (!slopes[i]) {
            segments.push_back({a, a, b, b});
            continue;
        }
        const double slope = *slopes[i];
        const double start = tangents[i] ? *tangents[i] : endTangent(slope, tangents[i + 1]);
        const double end = tangents[i + 1] ? *tangents[i + 1] : endTangent(slope, tangents[i]);
        const double third = (b.x - a.x) / 3;
        // With these tangents the control points lie between the two values;
        // clamping keeps rounding from moving them out, and a Bézier curve
        // stays within the hull of its control points.
        const double low = std::min(a.y, b.y);
        const double high = std::max(a.y, b.y);
        const CurvePoint control1{a.x + third, std::clamp(a.y + start * third, low, high)};
        const CurvePoint control2{b.x - third, std::clamp(b.y - end * third, low, high)};
        segments.push_back({a, control1, control2, b});
    }
    return segments;
}

CurvePoint pointAt(const CubicSegment& s, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * s.from.x + b * s.control1.x + c * s.control2.x + d * s.to.x,
            a * s.from.y + b * s.control1.y + c * s.control2.y + d * s.to.y};
}

}  // namespace spanwell
