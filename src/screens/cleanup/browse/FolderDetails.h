#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "app/bridge/ViewContext.h"

namespace spanwell {

class ActionButton;
class MetricValue;
class ToneLabel;
class TreemapView;

// The inspector column of the Browse by size screen: the selected node's
// name, path, size on disk, share of the boot volume and file count; a
// treemap of its children, where a click selects that child; "Show in File
// Manager"; and "Move to Trash", which asks first and tells below it when
// the move was refused or failed.
class FolderDetails : public QWidget {
    Q_OBJECT
public:
    explicit FolderDetails(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();
    // Asks whether the selected item goes to the Trash, and moves it there when the person agrees.
    void askToTrash();

    QString shownName() const;
    QString shownPath() const;
    QString sizeText() const;
    QString shareText() const;
    QString filesText() const;
    TreemapView* treemap() const { return treemap_; }
    // "No child folders" over the treemap.
    bool showsNoChildren() const;
    ActionButton* revealButton() const { return reveal_; }
    ActionButton* trashButton() const { return trash_; }
    // Why the item shown was not moved to the Trash, under the buttons; hidden otherwise.
    ToneLabel* failureNote() const { return failure_; }
    // The confirmation while it is open.
    QMessageBox* confirmation() const { return confirmation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:

    const ViewContext& context_;
    ToneLabel* name_;
    ToneLabel* path_;
    MetricValue* size_;
    MetricValue* share_;
    MetricValue* files_;
    TreemapView* treemap_;
    QWidget* noChildren_;
    ActionButton* reveal_;
    ActionButton* trash_;
    ToneLabel* failure_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace spanwell
