/*
 * Paints the health score in a 78-point square: a track ring, an arc in the band's colour covering
 * the score's share, and the number centred. setScore stores the value, rewrites the accessible
 * description and schedules a repaint. The constructor calls it with 0 so the description exists
 * from the start.
 */
#include "screens/overview/HealthGauge.h"

#include <QPainter>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "screens/overview/DashboardLook.h"

namespace spanwell {

namespace {
constexpr int side = 78;
// The ring of the platform's small circular gauge, enlarged by 1.15.
constexpr qreal ringDiameter = 58 * 1.15;
constexpr qreal ringWidth = 5.5 * 1.15;
}  // namespace

HealthGauge::HealthGauge(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAccessibleName(localizedText("Health"));
    setScore(0);
}

void HealthGauge::setScore(int64_t score) {
    score_ = score;
    setAccessibleDescription(localizedText("%lld out of 100", {static_cast<long long>(score)}));
    update();
}

QSize HealthGauge::sizeHint() const { return {side, side}; }

void HealthGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    // The ellipse is inset by half the pen width because a pen strokes centred on its path. For
    // example, a 66.7 diameter with a 6.325 width gives an ellipse about 60.4 across, whose
    // stroke's outer edge reaches the full diameter.
    const QRectF ring(QPointF((width() - ringDiameter) / 2 + ringWidth / 2, (height() - ringDiameter) / 2 + ringWidth / 2),
                      QSizeF(ringDiameter - ringWidth, ringDiameter - ringWidth));
    QPen track(themeColors(scheme).track, ringWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(track);
    painter.drawEllipse(ring);
    const double fraction = healthGaugeFraction(score_);
    // No arc is drawn for a zero share, because a round-capped arc of length zero would still
    // leave a dot at the top.
    if (fraction > 0) {
        QPen arc(namedColor(healthTint(healthBand(score_)), scheme), ringWidth, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // From the top, clockwise (Qt counts sixteenths of a degree, anticlockwise).
        painter.drawArc(ring, 90 * 16, -static_cast<int>(fraction * 360 * 16));
    }
    painter.setPen(themeColors(scheme).textPrimary);
    painter.setFont(textFont(TextStyle::title2, QFont::DemiBold));
    // The number shows the raw score, even where the arc's share is clamped to 0…1.
    painter.drawText(rect(), Qt::AlignCenter, QString::number(score_));
}

}  // namespace spanwell
