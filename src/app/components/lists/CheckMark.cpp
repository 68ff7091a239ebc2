/*
 * Draws the lists' check box and wraps it in a button for rows outside tables. TickBox paints the
 * box 4 pixels in from its edges and adds a focus ring. Its setOn changes what it shows without
 * emitting toggled.
 */
#include "app/components/lists/CheckMark.h"

#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>

#include "app/style/Appearance.h"

namespace spanwell {

void paintCheckMark(QPainter& painter, const QRectF& box, bool on, const QPalette& palette) {
    const ThemeColors& colors = themeColors(schemeOf(palette));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent);
        painter.drawRoundedRect(box, 3.5, 3.5);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF o = box.topLeft();
        // The tick's points are laid out for a 14-pixel box and scaled by s: a 28-wide box gives s
        // = 2, so the tick starts at (7, 14.4).
        const qreal s = box.width() / checkMarkSize;
        painter.drawPolyline(QPolygonF{o + QPointF(3.5, 7.2) * s, o + QPointF(6, 9.8) * s, o + QPointF(10.6, 4.3) * s});
    } else {
        painter.setPen(QPen(controlOutline(schemeOf(palette)), 1));
        painter.setBrush(palette.color(QPalette::Base));
        // Inset by half a pixel so the one-pixel outline falls on whole pixels.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    }
    painter.restore();
}

TickBox::TickBox(QWidget* parent) : QAbstractButton(parent) {
    // Checkable, so that assistive technology hears it as ticked or not.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TickBox::setOn(bool on) {
    // Blocks signals so a change made in code emits no toggled that a listener could take for a
    // click.
    const QSignalBlocker quiet(this);
    setChecked(on);
    update();
}

// Room round the box for the focus ring.
QSize TickBox::sizeHint() const { return {checkMarkSize + 8, checkMarkSize + 8}; }

void TickBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCheckMark(painter, QRectF(4, 4, checkMarkSize, checkMarkSize), isChecked(), palette());
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()), 6, schemeOf(*this));
}

}  // namespace spanwell
