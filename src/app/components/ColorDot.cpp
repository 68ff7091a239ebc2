/*
 * Draws a fixed-size filled circle with no outline; setColor stores the new colour and schedules a
 * repaint.
 */
#include "app/components/ColorDot.h"

#include <QPainter>

namespace spanwell {

ColorDot::ColorDot(int diameter, QWidget* parent) : QWidget(parent) { setFixedSize(diameter, diameter); }

void ColorDot::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace spanwell
