/*
 * Pure date and geometry helpers behind the chart. chartedPoints cleans and orders the points, and
 * seriesDomain reads ranges from them. plotX and plotPoint map points into a rectangle through
 * share. axisDates picks up to four local midnights, and placeAxisLabels positions their labels
 * without overlap. seriesDomain relies on date order, so points reach it through chartedPoints.
 */
#include "screens/overview/SeriesChartLook.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace spanwell {

namespace {

constexpr double daySeconds = 86'400;

// The milliseconds are floored, and QDateTime reads them in the local time zone, which the
// midnights in axisDates depend on.
QDateTime toDateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixSeconds() * 1000)));
}

Date toDate(const QDateTime& time) { return Date::fromUnix(static_cast<double>(time.toMSecsSinceEpoch()) / 1000); }

// The share of the way from `low` to `high`; a half when they are one.
double share(double value, double low, double high) {
    // The negated test also sends NaN bounds to the middle. Example: share(25, 10, 30) = (12.5 −
    // 5) / (15 − 5) = 0.75.
    if (!(high > low)) return 0.5;
    // Divided in parts so that a range near the ends of double stays finite.
    return (value / 2 - low / 2) / (high / 2 - low / 2);
}

}  // namespace

std::vector<SeriesPoint> chartedPoints(std::span<const SeriesPoint> points) {
    std::vector<SeriesPoint> charted;
    charted.reserve(points.size());
    for (const SeriesPoint& point : points)
        if (std::isfinite(point.date.seconds) && std::isfinite(point.value)) charted.push_back(point);
    // stable_sort keeps points of equal date in their input order.
    std::stable_sort(charted.begin(), charted.end(),
                     [](const SeriesPoint& a, const SeriesPoint& b) { return a.date < b.date; });
    return charted;
}

std::optional<SeriesDomain> seriesDomain(std::span<const SeriesPoint> points) {
    if (points.empty()) return std::nullopt;
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(), [](const SeriesPoint& a, const SeriesPoint& b) { return a.value < b.value; });
    // The first and last dates come from the ends of the span, which is correct only because the
    // points arrive sorted by date.
    return SeriesDomain{points.front().date, points.back().date, lowest->value, highest->value};
}

double plotX(Date date, const SeriesDomain& domain, const QRectF& plot) {
    return plot.left() + share(date.seconds, domain.first.seconds, domain.last.seconds) * plot.width();
}

CurvePoint plotPoint(const SeriesPoint& point, const SeriesDomain& domain, const QRectF& plot) {
    // Values grow upward: the low value sits on plot.bottom() and the high one on the top. For
    // example, share 0.75 is placed three quarters of the way up.
    return {plotX(point.date, domain, plot), plot.bottom() - share(point.value, domain.low, domain.high) * plot.height()};
}

std::vector<CurvePoint> plotPoints(std::span<const SeriesPoint> points, const QRectF& plot) {
    const std::vector<SeriesPoint> charted = chartedPoints(points);
    const std::optional<SeriesDomain> domain = seriesDomain(charted);
    std::vector<CurvePoint> placed;
    if (!domain) return placed;
    placed.reserve(charted.size());
    for (const SeriesPoint& point : charted) placed.push_back(plotPoint(point, *domain, plot));
    return placed;
}

std::vector<Date> axisDates(Date first, Date last) {
    // A non-finite bound yields no dates at all, not even the midpoint.
    if (!std::isfinite(first.seconds) || !std::isfinite(last.seconds)) return {};
    if (last < first) std::swap(first, last);
    // A damaged history may hold any date: the calendar is asked only within its years.
    first = std::clamp(first, Date::distantPast(), Date::distantFuture());
    last = std::clamp(last, Date::distantPast(), Date::distantFuture());
    const double spanDays = last.since(first) / daySeconds;
    // Example: a 10-day span gives floor(2.5) + 1 = 3, so marks fall on days 0, 3, 6 and 9. A
    // 3-day span gives a step of 1. Capping at 1e6 days keeps the cast in range.
    const qint64 step = static_cast<qint64>(std::floor(std::min(spanDays, 1e6) / 4)) + 1;
    // The first midnight at or after `first`, in the local time zone.
    QDateTime start = toDateTime(first);
    QDate day = start.date();
    // A first date exactly at midnight is itself the first mark; any later time starts at the next
    // day.
    if (start.time() != QTime(0, 0)) day = day.addDays(1);
    std::vector<Date> marks;
    for (int i = 0; i < 4; ++i) {
        const Date mark = toDate(day.startOfDay());
        // The loop stops at the first midnight past `last`, so short ranges get fewer than four
        // marks.
        if (last < mark) break;
        marks.push_back(mark);
        day = day.addDays(step);
    }
    // Example: 09:00 to 17:00 on one day crosses no midnight, so the single mark is 13:00.
    if (marks.empty()) marks.push_back(first.adding(last.since(first) / 2));
    return marks;
}

std::vector<std::optional<double>> placeAxisLabels(std::span<const AxisLabel> labels, double chartWidth,
                                                   double gap) {
    std::vector<std::optional<double>> lefts;
    std::optional<double> previousRight;
    for (const AxisLabel& label : labels) {
        // The upper bound is kept at least zero, because std::clamp needs it to be no lower than
        // the lower bound; a label wider than the chart then starts at 0.
        double left = std::clamp(label.center - label.width / 2, 0.0, std::max(0.0, chartWidth - label.width));
        // Only the last label shown blocks the next one. Example: widths 40, centres 10, 30 and
        // 120, gap 8: the first is placed at 0 to 40, the second (left 10 < 48) is dropped, and
        // the third (left 100) is kept.
        if (previousRight && left < *previousRight + gap) {
            lefts.push_back(std::nullopt);
            continue;
        }
        lefts.push_back(left);
        previousRight = left + label.width;
    }
    return lefts;
}

}  // namespace spanwell
