/*
 * Draws one series as a compact chart. setPoints filters and sorts the points through
 * chartedPoints, and requests a repaint only when the result differs. paintEvent maps the charted
 * points into plotRect through seriesDomain and plotPoint. It draws a monotone cubic line over a
 * fading area, or a dot for a lone point, then the date labels underneath. dateLabels takes its
 * dates from axisDates, measures them, and drops overlaps through placeAxisLabels, working from
 * the same plotRect so each label sits under its date.
 */
#include "screens/overview/SeriesChart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"
#include "platform/CurrentLocale.h"
#include "screens/overview/MonotoneCurve.h"

namespace spanwell {

namespace {

// The height is fixed; the plot gets whatever remains after the date labels and labelGap.
constexpr int chartHeight = 78;
constexpr qreal lineWidth = 2;
constexpr qreal labelGap = 4;   // between the plot and the dates
constexpr qreal labelSpacing = 8;  // the least room between two dates

}  // namespace

SeriesChart::SeriesChart(NamedColor tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SeriesChart::setPoints(std::vector<SeriesPoint> points) {
    std::vector<SeriesPoint> charted = chartedPoints(points);
    // A series whose charted points are unchanged skips the repaint.
    if (charted == charted_) return;
    charted_ = std::move(charted);
    update();
}

QFont SeriesChart::labelFont() const { return sizedFont(10, QFont::Normal); }

QRectF SeriesChart::plotRect() const {
    const qreal labels = QFontMetricsF(labelFont()).height();
    // The stroke's half width stays inside at the top and bottom.
    const qreal inset = lineWidth / 2 + 1;
    // Example: at height 78, with labels 13 high, the inset is 2, so the plot starts at y 2 and is
    // 78 − 13 − 4 − 4 = 57 tall. The height is clamped at zero for a widget too short to hold the
    // labels.
    return QRectF(0, inset, width(), std::max(0.0, height() - labels - labelGap - 2 * inset));
}

std::vector<SeriesChart::DateLabel> SeriesChart::dateLabels() const {
    const std::optional<SeriesDomain> domain = seriesDomain(charted_);
    if (!domain) return {};
    const QRectF plot = plotRect();
    const QFontMetricsF metrics(labelFont());
    std::vector<QString> texts;
    std::vector<AxisLabel> marks;
    // Each text is the locale's abbreviated month and day, and its mark is centred where its date
    // falls across the plot.
    for (Date date : axisDates(domain->first, domain->last)) {
        texts.push_back(fromUtf8(formatDateSkeleton(date, "MMMd")));
        marks.push_back({plotX(date, *domain, plot), metrics.horizontalAdvance(texts.back())});
    }
    std::vector<DateLabel> labels;
    // Labels are fitted to the whole widget width; indices of dropped labels are skipped, so each
    // kept text stays paired with its own left edge.
    const std::vector<std::optional<double>> lefts = placeAxisLabels(marks, width(), labelSpacing);
    for (size_t i = 0; i < lefts.size(); ++i)
        if (lefts[i]) labels.push_back({texts[i], *lefts[i]});
    return labels;
}

QSize SeriesChart::sizeHint() const { return {300, chartHeight}; }
QSize SeriesChart::minimumSizeHint() const { return {60, chartHeight}; }

void SeriesChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    const QColor tint = namedColor(tint_, scheme);
    const QRectF plot = plotRect();

    const std::optional<SeriesDomain> domain = seriesDomain(charted_);
    if (domain) {
        std::vector<CurvePoint> placed;
        placed.reserve(charted_.size());
        for (const SeriesPoint& point : charted_) placed.push_back(plotPoint(point, *domain, plot));
        // A lone point is a domain of one date and one value, so share puts it at the middle of
        // the plot both ways.
        if (placed.size() == 1) {
            // A lone point has no line: a dot marks it.
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawEllipse(QPointF(placed[0].x, placed[0].y), 3, 3);
        } else {
            QPainterPath line(QPointF(placed.front().x, placed.front().y));
            for (const CubicSegment& s : monotoneCurve(placed))
                line.cubicTo(s.control1.x, s.control1.y, s.control2.x, s.control2.y, s.to.x, s.to.y);
            // The area runs straight down to the plot's bottom at the last and first x, so the
            // fill spans exactly the line's horizontal extent.
            QPainterPath area = line;
            area.lineTo(placed.back().x, plot.bottom());
            area.lineTo(placed.front().x, plot.bottom());
            area.closeSubpath();
            // The gradient is tied to the plot rectangle, not to the line: alpha 0.22 at the
            // plot's top, fading to 0.04 at its bottom.
            QLinearGradient fill(0, plot.top(), 0, plot.bottom());
            QColor top = tint, bottom = tint;
            top.setAlphaF(0.22f);
            bottom.setAlphaF(0.04f);
            fill.setColorAt(0, top);
            fill.setColorAt(1, bottom);
            painter.fillPath(area, fill);
            QPen pen(tint, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            painter.strokePath(line, pen);
        }
    }

    painter.setFont(labelFont());
    painter.setPen(toneColor(Tone::tertiary, palette()));
    const QFontMetricsF metrics(labelFont());
    // The baseline puts the descent at the widget's bottom edge, inside the band that plotRect
    // left free for labels.
    const qreal baseline = height() - metrics.descent();
    for (const DateLabel& label : dateLabels()) painter.drawText(QPointF(label.left, baseline), label.text);
}

}  // namespace spanwell
