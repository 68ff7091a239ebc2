/*
 * Helpers the list delegates share: a single-line elided text draw that reports the width it used,
 * and the pill capsule's font, size and painting.
 */
#include "app/components/lists/RowPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/style/Typography.h"
#include "app/components/Pill.h"

namespace spanwell {

qreal drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                   Qt::Alignment alignment, Qt::TextElideMode mode) {
    painter.setFont(font);
    painter.setPen(color);
    QString line = text;
    // Carriage returns are replaced too, so a CRLF break shows as two spaces.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(line, mode, rect.width());
    painter.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Returns the width of the elided text, not of the rect, so a caller can place the next item
    // right after it.
    return metrics.horizontalAdvance(shown);
}

QFont pillFont() { return textFont(TextStyle::caption2, QFont::DemiBold); }

QSizeF pillSizeFor(const QString& text) {
    QFontMetricsF metrics(pillFont());
    return pillSize({metrics.horizontalAdvance(text), metrics.height()});
}

void drawPill(QPainter& painter, const QRectF& capsule, const QString& text, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillFill(tint));
    // A corner radius of half the height makes the ends fully round: a 20-high capsule gets
    // 10-pixel radii.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(tint);
    painter.setFont(pillFont());
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace spanwell
