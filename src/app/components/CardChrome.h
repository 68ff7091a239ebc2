#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "app/style/Appearance.h"

class QPainter;

namespace spanwell {

// The rounded card chrome shared by Card and FlushCard: a fill one level
// above the window, and a hairline border drawn inside the edge.
struct CardChromeStyle {
    QColor fill;
    QColor stroke;
    qreal radius;
    qreal lineWidth;
};

CardChromeStyle cardChromeStyle(ColorScheme scheme);

// The card's outline in `rect`: a rounded rectangle whose corners ease into
// the straight edges (a continuous curve rather than a quarter circle).
QPainterPath cardPath(const QRectF& rect, qreal radius);

// Where the border is stroked so that its whole width lies inside `rect`.
QRectF strokeRect(const QRectF& rect, qreal lineWidth);

void paintCardFill(QPainter& painter, const QRectF& rect, const CardChromeStyle& style);
void paintCardBorder(QPainter& painter, const QRectF& rect, const CardChromeStyle& style);

}  // namespace spanwell
