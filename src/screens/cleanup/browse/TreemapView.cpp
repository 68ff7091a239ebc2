/*
 * Keeps the tiles of the last setNodes in the unit square and scales them to the widget's current
 * size on each use, so a resize needs no new layout. Painting, click hit-testing and tooltips all
 * go through tileRect, so what is drawn and what is hit agree. Each tile is filled in the palette
 * colour of its placement index, outlined, and labelled only when it is large enough. A
 * left-button release on a tile passes its id to the select callback.
 */
#include "screens/cleanup/browse/TreemapView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "model/Formatters.h"
#include "screens/cleanup/browse/ShownName.h"

namespace spanwell {

namespace {

// Radius of the rounded clip around the whole map; corner tiles are cut by it rather than rounded
// on their own.
constexpr qreal cornerRadius = 10;
// Labels start this far inside a tile's edges: a tile just over 46 × 20 has a content box just
// over 36 × 12.
constexpr qreal horizontalInset = 5;
constexpr qreal verticalInset = 4;
// Gap in points between the name line and the size line.
constexpr qreal labelSpacing = 1;

}  // namespace

TreemapView::TreemapView(Select select, QWidget* parent) : QWidget(parent), select_(std::move(select)) {
    setAccessibleName(localizedText("Treemap of child folders by size"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TreemapView::setNodes(const std::vector<NodePtr>& nodes) {
    // Replaces every tile, so pointers that tileAt returned before this call no longer point into
    // the list.
    tiles_ = squarify(nodes);
    update();
}

QRectF TreemapView::tileRect(const TreemapTile& tile) const {
    // Example: a tile at x 0.5 with width 0.25 in a widget 260 wide starts at 130 and is 65 wide.
    const qreal w = width();
    const qreal h = height();
    return {tile.rect.x * w, tile.rect.y * h, tile.rect.width * w, tile.rect.height * h};
}

const TreemapTile* TreemapView::tileAt(const QPointF& point) const {
    // Tiles meet edge to edge: a point on a shared edge belongs to the one it
    // starts, so that each point selects exactly one tile.
    for (const TreemapTile& tile : tiles_) {
        const QRectF r = tileRect(tile);
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return &tile;
    }
    // Also returned for any area that no tile covers, such as the space left free once the row
    // limit is reached.
    return nullptr;
}

QSize TreemapView::sizeHint() const { return {260, 180}; }

void TreemapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Every later fill is cut to the rounded outline.
    painter.setClipPath(clip);

    const ColorScheme scheme = schemeOf(*this);
    const QColor separator = themeColors(scheme).window;
    // Fonts and metrics are built once per paint, not once per tile.
    const QFont nameFont = sizedFont(10, QFont::DemiBold);
    const QFont sizeFont = sizedFont(9.5, QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF sizeMetrics(sizeFont);

    for (size_t i = 0; i < tiles_.size(); ++i) {
        const TreemapTile& tile = tiles_[i];
        const QRectF r = tileRect(tile);
        // The colour follows the placement index, so the first and largest tile gets the first
        // palette colour.
        painter.fillRect(r, namedColor(treemapColor(i), scheme));
        // The line is drawn inside the tile's own edge.
        painter.setPen(QPen(separator, 1));
        painter.setBrush(Qt::NoBrush);
        // Neighbours each draw their own line, so a shared edge shows two pixels of separator.
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));

        const TreemapLabels labels = treemapLabels(r.width(), r.height());
        if (!labels.name) continue;
        const QRectF content = r.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
        painter.save();
        // The intersecting clip keeps text inside the content box even when the tile is barely
        // tall enough to show a name.
        painter.setClipRect(content, Qt::IntersectClip);
        painter.setPen(Qt::white);
        painter.setFont(nameFont);
        const QString name = nameMetrics.elidedText(fromUtf8(shownName(tile.name)), Qt::ElideRight, content.width());
        painter.drawText(QPointF(content.left(), content.top() + nameMetrics.ascent()), name);
        if (labels.size) {
            painter.setOpacity(0.85);
            painter.setFont(sizeFont);
            // The size line sits below the name's full line height plus the spacing.
            const qreal baseline = content.top() + nameMetrics.height() + labelSpacing + sizeMetrics.ascent();
            painter.drawText(QPointF(content.left(), baseline),
                             sizeMetrics.elidedText(fromUtf8(formatBytes(tile.bytes)), Qt::ElideRight,
                                                    content.width()));
        }
        // Restoring drops the clip, font and 0.85 opacity, so they do not carry over into the next
        // tile's fill.
        painter.restore();
    }
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged out of the widget and released there selects nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (const TreemapTile* tile = tileAt(event->position())) {
        // The callback may lay the view out anew: it gets its own copy of the id.
        const std::string id = tile->id;
        if (select_) select_(id);
    }
}

bool TreemapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The tile's rectangle is passed so that Qt hides the tooltip once the pointer leaves that
        // tile.
        if (const TreemapTile* tile = tileAt(help->pos()))
            QToolTip::showText(help->globalPos(), fromUtf8(treemapHelp(*tile)), this, tileRect(*tile).toRect());
        else
            QToolTip::hideText();
        // The event is consumed in both cases, so no default tooltip is shown.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace spanwell
