#pragma once

#include <QWidget>
#include <optional>

#include "app/style/Appearance.h"

#include "app/bridge/ViewContext.h"
#include "screens/cleanup/duplicates/DuplicatesLook.h"

class QStackedLayout;
class QVBoxLayout;
class QTreeView;

namespace spanwell {

class ActionButton;
class DuplicateGroupsModel;
class MetricValue;
class ProgressBlock;
class ToneLabel;
class UnavailableView;

// The duplicates screen: the running search's progress, or the groups found
// with every copy and the copy that stays, or the empty state that starts a
// search. "Keep Newest, Trash Rest" stages every extra copy of every group
// (also those the search hides). Each group's expansion lives in the store.
class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesView(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    DuplicatesPage page() const { return page_; }
    // The progress page.
    ProgressBlock* progressBlock() const { return progressPage_; }
    // The list page.
    ToneLabel* headline() const { return headline_; }
    MetricValue* recoverable() const { return recoverable_; }
    ActionButton* keepNewestButton() const { return keepNewest_; }
    QTreeView* list() const { return list_; }
    DuplicateGroupsModel* groups() const { return groups_; }
    // The empty page.
    UnavailableView* emptyView() const { return empty_; }
    ActionButton* findButton() const { return find_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The recoverable figure in the green of the window's scheme.
    void tintRecoverable();
    QWidget* buildListPage();
    QWidget* buildEmptyPage();
    // Opens exactly the groups the store holds as expanded.
    void applyExpansion();
    // A disclosure toggle of the list: flips the group's membership.
    void toggleGroup(const QModelIndex& index);
    void showContextMenu(const QPoint& position);

    const ViewContext& context_;
    QStackedLayout* pages_;
    DuplicatesPage page_ = DuplicatesPage::empty;
    ProgressBlock* progressPage_ = nullptr;
    QWidget* listPage_ = nullptr;
    ToneLabel* headline_ = nullptr;
    MetricValue* recoverable_ = nullptr;
    QVBoxLayout* figure_ = nullptr;
    std::optional<ColorScheme> recoverableScheme_;
    ActionButton* keepNewest_ = nullptr;
    QTreeView* list_ = nullptr;
    DuplicateGroupsModel* groups_ = nullptr;
    UnavailableView* empty_ = nullptr;
    ActionButton* find_ = nullptr;
    bool applyingExpansion_ = false;
};

}  // namespace spanwell
