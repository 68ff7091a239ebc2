/*
 * A checkable button painted as a track with a sliding knob. Clicks emit clicked but never change
 * the state, which only setChecked sets.
 */
#include "app/components/lists/ToggleSwitch.h"

#include <QPainter>

#include "app/style/Appearance.h"

namespace spanwell {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus, unlike TickBox's TabFocus, lets a click give the switch keyboard focus as well.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return {26, 15}; }

// The owner decides: the state changes only through setChecked.
void ToggleSwitch::nextCheckState() {}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? colors.accent : colors.track;
    if (!isEnabled()) fill.setAlphaF(0.45f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // The knob is 3 pixels shorter than the track, leaving 1.5 on each side: at the 26 by 15 hint
    // the track is 14 high and the knob 11.
    const qreal knob = track.height() - 3;
    // When on, the knob sits 1.5 from the track's right end; when off, 1.5 from its left.
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    QColor knobColor(Qt::white);
    if (!isEnabled()) knobColor.setAlphaF(0.8f);
    painter.setBrush(knobColor);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()), radius + 0.5, schemeOf(*this));
}

}  // namespace spanwell
