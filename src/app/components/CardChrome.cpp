/*
 * Draws the rounded card chrome. The style comes from the scheme's card and separator colours, the
 * outline uses continuous corners, and the fill and border painters each save and restore the
 * painter so callers keep their state. The border is stroked on a rect inset by half the line
 * width, with the radius reduced by the same amount, so the hairline stays inside the fill's edge.
 */
#include "app/components/CardChrome.h"

#include <QPainter>
#include <algorithm>

namespace spanwell {

CardChromeStyle cardChromeStyle(ColorScheme scheme) {
    const ThemeColors& colors = themeColors(scheme);
    return {colors.card, colors.separator, 14.0, 0.5};
}

QPainterPath cardPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    // The radius is clamped so that opposite corners never overlap: a 20 by 10 rect allows at most
    // 5.
    qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    // The curve starts 1.28 r from each corner and bends through control points
    // placed like a superellipse's, so the edge's curvature grows smoothly.
    qreal reach = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    // With the default radius 14, the curve starts 17.92 from each corner and its control points
    // stand 8.96 back toward that corner.
    qreal pull = r * 0.64;
    const qreal left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    path.moveTo(left + reach, top);
    path.lineTo(right - reach, top);
    path.cubicTo(right - reach + pull, top, right, top + reach - pull, right, top + reach);
    path.lineTo(right, bottom - reach);
    path.cubicTo(right, bottom - reach + pull, right - reach + pull, bottom, right - reach, bottom);
    path.lineTo(left + reach, bottom);
    path.cubicTo(left + reach - pull, bottom, left, bottom - reach + pull, left, bottom - reach);
    path.lineTo(left, top + reach);
    path.cubicTo(left, top + reach - pull, left + reach - pull, top, left + reach, top);
    path.closeSubpath();
    return path;
}

// Example: a 0.5 line gives an inset of 0.25 on every side.
QRectF strokeRect(const QRectF& rect, qreal lineWidth) {
    qreal half = lineWidth / 2;
    return rect.adjusted(half, half, -half, -half);
}

void paintCardFill(QPainter& painter, const QRectF& rect, const CardChromeStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.fill);
    painter.drawPath(cardPath(rect, style.radius));
    painter.restore();
}

void paintCardBorder(QPainter& painter, const QRectF& rect, const CardChromeStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(style.stroke, style.lineWidth));
    painter.drawPath(cardPath(strokeRect(rect, style.lineWidth), style.radius - style.lineWidth / 2));
    painter.restore();
}

}  // namespace spanwell
