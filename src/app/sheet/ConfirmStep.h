#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"

class QLabel;
class QMessageBox;
class QScrollArea;

namespace spanwell {

class ActionButton;
class ToneLabel;

// The cleanup sheet while confirming: what will be removed, where it goes,
// "Cancel" and "Clean Now" (which asks once more before a large removal).
class ConfirmStep : public QWidget {
    Q_OBJECT
public:
    // `useTrash`: whether the cleanup moves items to the Trash.
    ConfirmStep(const ViewContext& context, bool useTrash, QWidget* parent = nullptr);

    ToneLabel* title() const { return title_; }
    ToneLabel* explanation() const { return explanation_; }
    QScrollArea* rowList() const { return rows_; }
    ActionButton* cleanNowButton() const { return cleanNow_; }
    ActionButton* cancelButton() const { return cancel_; }
    // The note under the list: where the items go, or that an earlier cleanup is still finishing.
    ToneLabel* note() const { return noteText_; }
    // The second confirmation while it is shown; null otherwise.
    QMessageBox* secondConfirmation() const { return askingAgain_; }

private:
    void refreshNote();
    void cleanNow();
    void askAgain();

    const ViewContext& context_;
    bool useTrash_;
    ToneLabel* title_;
    ToneLabel* explanation_;
    QScrollArea* rows_;
    ActionButton* cancel_;
    ActionButton* cleanNow_;
    QLabel* noteIcon_;
    ToneLabel* noteText_;
    QMessageBox* askingAgain_ = nullptr;
};

}  // namespace spanwell
