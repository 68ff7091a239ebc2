#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace spanwell {

// The pieces the list delegates paint rows from.

// `text` on one line in `rect` (line breaks shown as blanks), vertically
// centred and cut with `mode` where it does not fit; returns the width drawn.
qreal drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                   Qt::Alignment alignment, Qt::TextElideMode mode = Qt::ElideRight);

// The pill's font and its size around `text`.
QFont pillFont();
QSizeF pillSizeFor(const QString& text);
// A Pill painted into `capsule`: the text in the tint over the tint's fill.
void drawPill(QPainter& painter, const QRectF& capsule, const QString& text, const QColor& tint);

}  // namespace spanwell
