#pragma once

#include <QWidget>
#include <optional>

#include "app/PlaceholderModel.h"
#include "app/ViewContext.h"

class QStackedLayout;
class QVBoxLayout;

namespace spanwell {

class ActionButton;
class LinearProgress;
class ToneLabel;
class UnavailableView;

// What the detail column shows before any result: the running scan's
// progress with a Stop button, or the idle, failed or cancelled state with a
// button that starts a scan.
class ScanPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ScanPlaceholder(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    PlaceholderContent::Kind kind() const { return shown_ ? shown_->kind : PlaceholderContent::Kind::idle; }
    // While the scan runs.
    ToneLabel* stageLabel() const { return stage_; }
    ToneLabel* pathLabel() const { return path_; }
    ToneLabel* countersLabel() const { return counters_; }
    LinearProgress* progress() const { return progress_; }
    ActionButton* stopButton() const { return stop_; }
    // Otherwise: the state's view and its button.
    UnavailableView* stateView() const { return stateView_; }
    ActionButton* scanButton() const { return scanButton_; }

private:
    QWidget* buildProgressPage();
    void showState(const PlaceholderContent& content);

    const ViewContext& context_;
    QStackedLayout* pages_;
    QVBoxLayout* block_ = nullptr;
    QWidget* progressPage_;
    ToneLabel* stage_ = nullptr;
    ToneLabel* path_ = nullptr;
    ToneLabel* counters_ = nullptr;
    LinearProgress* progress_ = nullptr;
    ActionButton* stop_ = nullptr;
    UnavailableView* stateView_ = nullptr;
    ActionButton* scanButton_ = nullptr;
    std::optional<PlaceholderContent> shown_;
};

}  // namespace spanwell
