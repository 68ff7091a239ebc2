/*
 * Draws a capsule label that is sized from its text metrics and filled from its tint. pillFill and
 * pillSize hold the rules that sizeHint and paintEvent share.
 */
#include "app/components/Pill.h"

#include <QPainter>
#include <cmath>

#include "app/style/Typography.h"

namespace spanwell {

QColor pillFill(const QColor& tint) {
    QColor fill = tint;
    fill.setAlphaF(0.16f);
    return fill;
}

// For example, text 40 wide and 13 high gives a capsule 54 by 18.
QSizeF pillSize(const QSizeF& textSize) { return {textSize.width() + 14.0, textSize.height() + 5.0}; }

Pill::Pill(const QString& text, const QColor& tint, QWidget* parent) : QWidget(parent), text_(text), tint_(tint) {
    setFont(textFont(TextStyle::caption2, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize Pill::sizeHint() const {
    QFontMetricsF metrics(font());
    QSizeF size = pillSize({metrics.horizontalAdvance(text_), metrics.height()});
    // Rounded up so the fixed-size widget never clips the fractional capsule; a width of 54.3
    // becomes 55.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF capsule(rect());
    // Half the height makes both ends fully round.
    qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillFill(tint_));
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(tint_);
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace spanwell
