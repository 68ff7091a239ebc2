#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"
#include "app/sheet/CleanupSheetLook.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace spanwell {

class ActionButton;
class ToneLabel;

// The cleanup sheet once the cleanup has returned: what it achieved, what
// could not be removed, "Empty Trash", "Rescan" and "Done". It follows the
// store while shown: the measurement after the cleanup and the emptying of
// the Trash change its texts.
class SummaryStep : public QWidget {
    Q_OBJECT
public:
    explicit SummaryStep(const ViewContext& context, QWidget* parent = nullptr);

    // What the step shows now.
    SummaryFacts facts() const;
    ToneLabel* headline() const { return headline_; }
    ToneLabel* note() const { return note_; }
    // The tiles' titles and values, in order.
    std::vector<SummaryTile> shownTiles() const { return tiles_; }
    QToolButton* failuresToggle() const { return failuresToggle_; }  // null without failures
    QScrollArea* failureList() const { return failureList_; }        // null without failures
    ToneLabel* trashText() const { return trashText_; }
    ActionButton* emptyTrashButton() const { return emptyTrash_; }
    ActionButton* rescanButton() const { return rescan_; }
    ActionButton* doneButton() const { return done_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuildFailures();
    void emptyTheTrash();

    const ViewContext& context_;
    QLabel* icon_;
    ToneLabel* headline_;
    ToneLabel* note_;
    QHBoxLayout* tileRow_;
    std::vector<SummaryTile> tiles_;
    QVBoxLayout* failureBox_;
    QToolButton* failuresToggle_ = nullptr;
    QScrollArea* failureList_ = nullptr;
    std::vector<std::string> shownFailures_;
    std::optional<std::string> shownFailuresTitle_;
    ToneLabel* trashText_;
    ActionButton* emptyTrash_;
    ActionButton* rescan_;
    ActionButton* done_;
    // "Empty Trash" was pressed and its outcome has not come yet.
    bool emptying_ = false;
    // The outcome on show is that of emptying the Trash from this step.
    bool emptied_ = false;
};

}  // namespace spanwell
