#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"

class QTableView;

namespace spanwell {

class AppsTableModel;
class LoginItemsPane;
class NoMatches;
class SelectionBar;
class StableSortProxy;
class ToneLabel;

// The unused-apps screen: the selection bar (how many applications are
// unused, what is ticked, "Uninstall Completely"), the table of every
// application the search leaves, and the login items below.
class UnusedAppsView : public QWidget {
    Q_OBJECT
public:
    explicit UnusedAppsView(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    ToneLabel* heading() const { return heading_; }
    SelectionBar* selectionBar() const { return bar_; }
    QTableView* table() const { return table_; }
    AppsTableModel* apps() const { return apps_; }
    StableSortProxy* sorted() const { return sorted_; }
    // Shown over the table while it has no rows; null otherwise.
    NoMatches* noMatches() const { return noMatches_; }
    LoginItemsPane* loginItems() const { return loginItems_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SelectionBar* buildSelectionBar();
    void buildTable();
    void showContextMenu(const QPoint& position);
    void placeNoMatches();

    const ViewContext& context_;
    ToneLabel* heading_ = nullptr;
    SelectionBar* bar_ = nullptr;
    QTableView* table_ = nullptr;
    AppsTableModel* apps_ = nullptr;
    StableSortProxy* sorted_ = nullptr;
    NoMatches* noMatches_ = nullptr;
    bool noMatchesSearching_ = false;
    LoginItemsPane* loginItems_ = nullptr;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

}  // namespace spanwell
