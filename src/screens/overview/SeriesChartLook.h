#pragma once

#include <QRectF>
#include <optional>
#include <span>
#include <vector>

#include "base/Date.h"
#include "screens/overview/MonotoneCurve.h"

namespace spanwell {

// One point of a history series.
struct SeriesPoint {
    Date date;
    double value = 0;
    friend bool operator==(const SeriesPoint&, const SeriesPoint&) = default;
};

// The points a chart draws: those whose date and value are finite numbers,
// in date order (points of one date keep their order).
std::vector<SeriesPoint> chartedPoints(std::span<const SeriesPoint> points);

// The ranges a chart spans: its first and last date, its lowest and highest
// value. The value axis holds just the series' own range: zero is not forced
// into it.
struct SeriesDomain {
    Date first, last;
    double low = 0, high = 0;
};
// Nothing for no point; `points` as chartedPoints gives them.
std::optional<SeriesDomain> seriesDomain(std::span<const SeriesPoint> points);

// Where a point stands in `plot`: dates across the width, values up the
// height. A domain of a single date puts it in the middle of the width, one
// of a single value halfway up.
double plotX(Date date, const SeriesDomain& domain, const QRectF& plot);
CurvePoint plotPoint(const SeriesPoint& point, const SeriesDomain& domain, const QRectF& plot);

// Every charted point of a series in `plot`, in date order.
std::vector<CurvePoint> plotPoints(std::span<const SeriesPoint> points, const QRectF& plot);

// The dates the time axis names: local midnights from `first` to `last`,
// a whole number of days apart chosen so that at most four fit; where no
// midnight falls in between, the middle of the range alone.
std::vector<Date> axisDates(Date first, Date last);

// A label of the time axis: the x it names and its width.
struct AxisLabel {
    double center = 0;
    double width = 0;
};

// Where the labels that are shown begin: each centred on its x, moved
// inside [0, `chartWidth`], and left out (nothing) when it would come within
// `gap` of the one shown before it; so no two labels overlap.
std::vector<std::optional<double>> placeAxisLabels(std::span<const AxisLabel> labels, double chartWidth, double gap);

}  // namespace spanwell
