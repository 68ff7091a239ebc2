#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/bridge/ViewContext.h"

class QMenu;
class QModelIndex;
class QSplitter;
class QTreeView;

namespace spanwell {

class BreadcrumbBar;
class BrowseTreeModel;
class FolderDetails;

// The Browse by size screen: the breadcrumb bar, the outline table of the
// whole size tree, and the folder inspector at the trailing edge. It keeps
// no state of its own: the selection and the inspector's visibility are the
// store's, and the table follows them both ways. A new tree (a scan, a
// refresh, a removal) keeps the open folders and the selection where they
// still exist.
class BrowseBySizeView : public QWidget {
    Q_OBJECT
public:
    explicit BrowseBySizeView(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    BreadcrumbBar* breadcrumb() const { return breadcrumb_; }
    QTreeView* table() const { return table_; }
    BrowseTreeModel* model() const { return model_; }
    FolderDetails* inspector() const { return inspector_; }
    // The context menu for a click at `position` in the table's viewport
    // (the caller shows and deletes it).
    QMenu* contextMenuAt(const QPoint& position);

private:
    void applyTree();
    void showStoreSelection();
    void tableSelectionChanged();
    std::vector<std::string> expandedIDs() const;

    const ViewContext& context_;
    BreadcrumbBar* breadcrumb_;
    BrowseTreeModel* model_;
    QTreeView* table_;
    FolderDetails* inspector_;
    QSplitter* split_;
    // Set while the table is being put in step with the store, so that
    // its own selection signals are not taken as the person's.
    bool following_ = false;
};

}  // namespace spanwell
