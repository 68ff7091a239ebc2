/*
 * Draws a 6-point rounded track with a fill from the left whose width is the value's share. The
 * gradient spans the whole track, not just the fill, so a longer fill reaches further into orange
 * and red. setValue passes its input through meterFraction and repaints only when the stored share
 * changes.
 */
#include "screens/overview/LinearGauge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/style/Appearance.h"
#include "app/components/MeterBar.h"

namespace spanwell {

namespace {
constexpr int thickness = 6;
}

LinearGauge::LinearGauge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(thickness);
}

void LinearGauge::setValue(double value) {
    const double fraction = meterFraction(value);
    // The comparison uses the clamped share, so inputs that clamp to the same share cause no
    // repaint.
    if (fraction == value_) return;
    value_ = fraction;
    update();
}

QSize LinearGauge::sizeHint() const { return {200, thickness}; }
QSize LinearGauge::minimumSizeHint() const { return {thickness * 2, thickness}; }

void LinearGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    const QRectF track(rect());
    // Half the height as radius makes both ends semicircles.
    const qreal radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, themeColors(scheme).track);
    if (value_ <= 0) return;
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0, namedColor(NamedColor::green, scheme));
    gradient.setColorAt(0.5, namedColor(NamedColor::orange, scheme));
    gradient.setColorAt(1, namedColor(NamedColor::red, scheme));
    // The fill is at least a round end wide, so a small share still shows.
    const qreal width = std::max(track.height(), track.width() * value_);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(track.left(), track.top(), width, track.height()), radius, radius);
    painter.fillPath(fill, gradient);
}

}  // namespace spanwell
