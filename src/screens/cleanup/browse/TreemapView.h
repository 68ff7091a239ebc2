#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "model/DirectoryNode.h"
#include "screens/cleanup/browse/TreemapLayout.h"

namespace spanwell {

// Paints nodes as a squarified treemap filling the widget (clipped to a
// rounded rectangle): each tile in its palette colour, parted from its
// neighbours by a line of the window colour, labelled by its size in points,
// with its name and size as a tooltip. A click on a tile hands its node's id
// to `select`.
class TreemapView : public QWidget {
    Q_OBJECT
public:
    using Select = std::function<void(const std::string& id)>;

    explicit TreemapView(Select select, QWidget* parent = nullptr);

    // Lays the nodes out anew (in any order; nodes under one byte get no tile).
    void setNodes(const std::vector<NodePtr>& nodes);
    const std::vector<TreemapTile>& tiles() const { return tiles_; }
    // The tile's rectangle in the widget, in logical pixels.
    QRectF tileRect(const TreemapTile& tile) const;
    // The tile under `point`; null where none is.
    const TreemapTile* tileAt(const QPointF& point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    Select select_;
    std::vector<TreemapTile> tiles_;
};

}  // namespace spanwell
