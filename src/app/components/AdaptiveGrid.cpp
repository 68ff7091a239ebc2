/*
 * Splits a width into equal, centred columns and lays the grid's items out in them row by row.
 * gridColumns does the arithmetic. The layout calls it both from heightForWidth, which only
 * measures, and from setGeometry, which places items, so the height reported for a width matches
 * what is later applied at that width. Items that report themselves empty take no cell. The widget
 * wrapper owns the layout and turns on height-for-width sizing, so parent layouts ask it for a
 * height at each width.
 */
#include "app/components/AdaptiveGrid.h"

#include <algorithm>

namespace spanwell {

// Example: width 500, minimum 150, spacing 10 gives step 160, count 510 / 160 = 3 and column width
// (500 - 20) / 3 = 160. With a maximum of 140, used is 3 × 140 + 20 = 440, so left is 30.
GridColumns gridColumns(int width, int minimum, std::optional<int> maximum, int spacing) {
    width = std::max(width, 0);
    // Kept at least 1 so the division below never divides by zero when minimum plus spacing is
    // zero or negative.
    const int step = std::max(minimum + spacing, 1);
    GridColumns columns;
    // Adding one spacing lets the last column go without a trailing gap. A width narrower than the
    // minimum still gets one column.
    columns.count = std::max(1, (width + spacing) / step);
    columns.width = std::max(0, (width - (columns.count - 1) * spacing) / columns.count);
    if (maximum) columns.width = std::min(columns.width, *maximum);
    const int used = columns.count * columns.width + (columns.count - 1) * spacing;
    columns.left = std::max(0, (width - used) / 2);
    return columns;
}

AdaptiveGridLayout::AdaptiveGridLayout(int minimum, std::optional<int> maximum, int spacing, int rowSpacing,
                                       QWidget* parent)
    : QLayout(parent), minimum_(minimum), maximum_(maximum), spacing_(spacing), rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns every item handed to addItem and deletes them here. takeAt returns null once the
// list is empty, which ends the loop.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.append(item); }
int AdaptiveGridLayout::count() const { return static_cast<int>(items_.size()); }
// QList::value returns null for an index out of range, as callers of QLayout::itemAt expect.
QLayoutItem* AdaptiveGridLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const { return Qt::Horizontal; }

// Measures with apply false, so asking for a height moves no item.
int AdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize AdaptiveGridLayout::sizeHint() const {
    // Prefers the maximum column width, else the minimum, which is the width of a single column.
    const int width = maximum_ ? *maximum_ : minimum_;
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const { return {0, 0}; }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

GridColumns AdaptiveGridLayout::columns() const {
    return gridColumns(geometry().width(), minimum_, maximum_, spacing_);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const GridColumns columns = gridColumns(rect.width(), minimum_, maximum_, spacing_);
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.append(item);
    int y = rect.top();
    // Each row takes columns.count items. The last row may be short, and its items fill the
    // leftmost columns.
    for (qsizetype first = 0; first < shown.size(); first += columns.count) {
        const qsizetype last = std::min<qsizetype>(first + columns.count, shown.size());
        int rowHeight = 0;
        for (qsizetype i = first; i < last; ++i) {
            QLayoutItem* item = shown[i];
            // Items with height-for-width are measured at the column width; others use their
            // hinted height.
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(columns.width)
                                                                      : item->sizeHint().height());
        }
        if (apply)
            for (qsizetype i = first; i < last; ++i) {
                const int column = static_cast<int>(i - first);
                const int x = rect.left() + columns.left + column * (columns.width + spacing_);
                shown[i]->setGeometry(QRect(x, y, columns.width, rowHeight));
            }
        y += rowHeight + rowSpacing_;
    }
    // The spacing after the last row is taken off, and no shown items means a height of 0.
    // Example: rows of 40 and 30 with rowSpacing 8 give 40 + 8 + 30 = 78.
    return shown.isEmpty() ? 0 : y - rowSpacing_ - rect.top();
}

AdaptiveGrid::AdaptiveGrid(int minimum, std::optional<int> maximum, int spacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), layout_(new AdaptiveGridLayout(minimum, maximum, spacing, rowSpacing, this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes parent layouts ask heightForWidth, so the grid grows taller as the width shrinks and
    // columns drop.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGrid::addWidget(QWidget* item) { layout_->addWidget(item); }

}  // namespace spanwell
