/*
 * Builds a parentless QTableView set up for the list screens, so the caller takes ownership and
 * must parent it.
 */
#include "app/components/lists/ListTableView.h"

#include <QHeaderView>
#include <QTableView>

#include "app/style/Typography.h"

namespace spanwell {

QTableView* makeListTable() {
    auto* table = new QTableView;
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    // No selection and no edit triggers: clicks and keys neither highlight rows nor open editors.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = table->horizontalHeader();
    header->setFont(textFont(TextStyle::subheadline));
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // A fixed 28-pixel header keeps every list screen's header row the same height.
    header->setFixedHeight(28);
    return table;
}

}  // namespace spanwell
