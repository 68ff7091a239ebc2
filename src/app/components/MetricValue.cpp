/*
 * Draws a figure in a large semibold font, followed by a unit in the widget's callout font, both
 * on one baseline; the figure shrinks when the width is short. fitMetric scales the size by
 * available over natural width down to half size, and below that it elides. currentFit refines
 * that result by measuring again. The size hints report the full-size figure, and as a minimum an
 * ellipsis at half size plus the unit. setValue refreshes the accessible name and the geometry.
 */
#include "app/components/MetricValue.h"

#include <QPainter>
#include <cmath>

#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

namespace {
constexpr qreal unitGap = 5;
constexpr qreal smallestScale = 0.5;
}  // namespace

MetricFit fitMetric(qreal naturalWidth, qreal availableWidth, qreal pixelSize) {
    // A figure that fits, or that has no width, keeps its size.
    if (naturalWidth <= availableWidth || naturalWidth <= 0) return {pixelSize, false};
    // Example: natural width 200 and available 150 give scale 0.75, so size 34 becomes 25.5.
    // Available 80 gives 0.4, which is below 0.5, so the figure drops to half size and is elided.
    qreal scale = std::max(availableWidth, 0.0) / naturalWidth;
    if (scale >= smallestScale) return {pixelSize * scale, false};
    return {pixelSize * smallestScale, true};
}

MetricValue::MetricValue(const QString& value, const QString& unit, qreal size, std::optional<QColor> tint,
                         QWidget* parent)
    : QWidget(parent), value_(value), unit_(unit), size_(size), tint_(std::move(tint)) {
    setFont(textFont(TextStyle::callout));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(unit.isEmpty() ? value : value + QLatin1Char(' ') + unit);
}

void MetricValue::setTint(std::optional<QColor> tint) {
    if (tint == tint_) return;
    tint_ = std::move(tint);
    update();
}

void MetricValue::setValue(const QString& value) {
    value_ = value;
    setAccessibleName(unit_.isEmpty() ? value : value + QLatin1Char(' ') + unit_);
    updateGeometry();
    update();
}

QFont MetricValue::valueFont(qreal pixelSize) const { return sizedFont(pixelSize, QFont::DemiBold); }

qreal MetricValue::unitWidth() const {
    if (unit_.isEmpty()) return 0;
    // A unit takes its own width plus a gap of 5 before it; no unit takes no room.
    return unitGap + QFontMetricsF(font()).horizontalAdvance(unit_);
}

QSize MetricValue::sizeHint() const {
    QFontMetricsF valueMetrics(valueFont(size_));
    QFontMetricsF unitMetrics(font());
    qreal width = valueMetrics.horizontalAdvance(value_) + unitWidth();
    // The height covers the taller ascent and the deeper descent of the two fonts, so neither text
    // is clipped.
    qreal ascent = std::max(valueMetrics.ascent(), unit_.isEmpty() ? 0.0 : unitMetrics.ascent());
    qreal descent = std::max(valueMetrics.descent(), unit_.isEmpty() ? 0.0 : unitMetrics.descent());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(ascent + descent))};
}

QSize MetricValue::minimumSizeHint() const {
    QFontMetricsF small(valueFont(size_ * smallestScale));
    return {static_cast<int>(std::ceil(small.horizontalAdvance(QStringLiteral("…")) + unitWidth())),
            sizeHint().height()};
}

MetricFit MetricValue::currentFit() const {
    const qreal available = width() - unitWidth();
    MetricFit fit = fitMetric(QFontMetricsF(valueFont(size_)).horizontalAdvance(value_), available, size_);
    // Glyphs do not shrink exactly with the size: smaller steps until the
    // figure really fits, or it is cut at the smallest size.
    const qreal smallest = size_ * smallestScale;
    // Each pass shrinks the size by 3 percent, never below half size. Once at half size and still
    // too wide, the figure is marked elided, which ends the loop.
    while (!fit.elided && fit.pixelSize < size_ &&
           QFontMetricsF(valueFont(fit.pixelSize)).horizontalAdvance(value_) > available) {
        if (fit.pixelSize <= smallest) fit.elided = true;
        else fit.pixelSize = std::max(smallest, fit.pixelSize * 0.97);
    }
    return fit;
}

void MetricValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    MetricFit fit = currentFit();
    QFont figureFont = valueFont(fit.pixelSize);
    QFontMetricsF figureMetrics(figureFont);
    QFontMetricsF unitMetrics(font());
    // Both texts sit on one baseline, placed where the full-size figure's is.
    qreal baseline = std::max(QFontMetricsF(valueFont(size_)).ascent(), unit_.isEmpty() ? 0.0 : unitMetrics.ascent());
    qreal figureSpace = std::max(0.0, width() - unitWidth());
    // Elides within the space left after the unit, so the unit still shows.
    QString shown = fit.elided ? figureMetrics.elidedText(value_, Qt::ElideRight, figureSpace) : value_;
    painter.setFont(figureFont);
    painter.setPen(tint_ ? *tint_ : toneColor(Tone::primary, palette()));
    painter.drawText(QPointF(0, baseline), shown);
    if (unit_.isEmpty()) return;
    painter.setFont(font());
    painter.setPen(toneColor(Tone::secondary, palette()));
    // The unit is placed after the figure as drawn, so it follows a shrunk or elided figure.
    painter.drawText(QPointF(figureMetrics.horizontalAdvance(shown) + unitGap, baseline), unit_);
}

}  // namespace spanwell
