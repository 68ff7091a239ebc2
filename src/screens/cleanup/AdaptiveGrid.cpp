/*
 * Lays items out in a grid whose column count follows the width it gets. adaptiveColumnCount
 * decides the columns, and arrange() both measures and places: heightForWidth, sizeHint and
 * minimumSize call it only to measure, while setGeometry also applies the geometry. The layout
 * owns its items and deletes them unless takeAt hands one back first.
 */
#include "screens/cleanup/AdaptiveGrid.h"

#include <QWidget>
#include <algorithm>

namespace spanwell {

int adaptiveColumnCount(int width, int minimumWidth, int spacing) {
    if (minimumWidth <= 0) return 1;
    // Spacing sits only between columns, so it is added to the width once. For example, width 500,
    // minimum 150 and spacing 10 give 510 / 160 = 3 columns.
    return std::max(1, (width + spacing) / (minimumWidth + spacing));
}

AdaptiveGridLayout::AdaptiveGridLayout(int minimumWidth, int spacing, QWidget* parent)
    : QLayout(parent), minimumWidth_(minimumWidth), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // Items still held are owned here; one removed with takeAt is the caller's to delete.
    for (QLayoutItem* item : items_) delete item;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }
int AdaptiveGridLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const {
    // 2 × minimum + spacing fits exactly two columns: (2m + 2s) / (m + s) = 2.
    const int width = 2 * minimumWidth_ + spacing_;
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const { return {minimumWidth_, heightForWidth(minimumWidth_)}; }

// A zero-height rect is enough, because arrange only reads the width and top when measuring.
int AdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const int columns = adaptiveColumnCount(rect.width(), minimumWidth_, spacing_);
    // Continuing the example: (500 − 2 × 10) / 3 = 160 per column. The result is floored at 0 for
    // very narrow rects.
    const int columnWidth = std::max(0, (rect.width() - (columns - 1) * spacing_) / columns);
    int y = rect.top();
    for (size_t first = 0; first < items_.size(); first += static_cast<size_t>(columns)) {
        const size_t last = std::min(items_.size(), first + static_cast<size_t>(columns));
        int rowHeight = 0;
        for (size_t i = first; i < last; ++i) {
            const QLayoutItem* item = items_[i];
            // An item whose height depends on its width is measured at the column's width; any
            // other item uses its hinted height.
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                                                      : item->sizeHint().height());
        }
        if (apply)
            for (size_t i = first; i < last; ++i) {
                const int column = static_cast<int>(i - first);
                items_[i]->setGeometry(
                    QRect(rect.left() + column * (columnWidth + spacing_), y, columnWidth, rowHeight));
            }
        y += rowHeight + spacing_;
    }
    // The last row's trailing spacing is removed. For example, rows of 40 and 60 with spacing 10
    // give 110; no items give 0.
    return items_.empty() ? 0 : y - spacing_ - rect.top();
}

}  // namespace spanwell
