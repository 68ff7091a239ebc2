#pragma once

#include <QWidget>
#include <functional>

#include "app/bridge/ViewContext.h"
#include "base/Date.h"

class QMenu;
class QTableView;

namespace spanwell {

class FootnoteBar;
class LargeFilesTableModel;
class NoMatches;
class SegmentedControl;
class SelectionBar;
class StableSortProxy;

// The large and old files screen: the selection bar with the age picker,
// the table of the store's filtered large files (sorted by size, largest
// first, until a header is clicked), the footnote, and the empty state over
// it all when no row is left. The ticks, the age filter and the search live
// in the store.
class LargeFilesView : public QWidget {
    Q_OBJECT
public:
    explicit LargeFilesView(const ViewContext& context, std::function<Date()> now = &Date::now,
                            QWidget* parent = nullptr);

    void refresh();

    SelectionBar* selectionBar() const { return selectionBar_; }
    SegmentedControl* agePicker() const { return agePicker_; }
    FootnoteBar* footnoteBar() const { return footnote_; }
    QTableView* table() const { return table_; }
    LargeFilesTableModel* tableModel() const { return model_; }
    StableSortProxy* sortedRows() const { return sorted_; }
    // The empty state; null while rows are listed.
    NoMatches* noMatches() const { return noMatches_; }

    // Shows the file of a row of the sorted table in the file manager.
    void revealRow(int sortedRow) const;
    // The context menu of a row of the sorted table (-1: outside the rows).
    QMenu* makeRowMenu(int sortedRow, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTicks();
    void refreshEmptyState();
    void placeNoMatches();
    void showContextMenu(const QPoint& position);

    const ViewContext& context_;
    SegmentedControl* agePicker_;
    SelectionBar* selectionBar_;
    LargeFilesTableModel* model_;
    StableSortProxy* sorted_;
    QTableView* table_;
    FootnoteBar* footnote_;
    NoMatches* noMatches_ = nullptr;
    // The sort the header last chose (the check boxes excepted).
    int sortColumn_;
    Qt::SortOrder sortOrder_;
};

}  // namespace spanwell
