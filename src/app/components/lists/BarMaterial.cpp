/*
 * Paints a bar's background as an opaque window fill with the card colour at 90% opacity over it,
 * then a one-pixel separator.
 */
#include "app/components/lists/BarMaterial.h"

#include <QPainter>
#include <QWidget>

#include "app/style/Appearance.h"

namespace spanwell {

void paintBarMaterial(QWidget& bar, Qt::Edge dividerEdge) {
    QPainter painter(&bar);
    const ThemeColors& colors = themeColors(schemeOf(bar));
    QColor material = colors.card;
    material.setAlphaF(0.9);
    painter.fillRect(bar.rect(), colors.window);
    painter.fillRect(bar.rect(), material);
    // Any edge but TopEdge puts the hairline on the bottom row: a 40-pixel bar draws it at y = 39.
    const int y = dividerEdge == Qt::TopEdge ? 0 : bar.height() - 1;
    painter.fillRect(QRect(0, y, bar.width(), 1), colors.separator);
}

}  // namespace spanwell
