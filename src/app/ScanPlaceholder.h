#pragma once

#include <QWidget>
#include <optional>

#include "app/ScanPlaceholderLook.h"
#include "app/bridge/ViewContext.h"

class QStackedLayout;

namespace spanwell {

class ActionButton;
class LinearProgress;
class ProgressBlock;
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
    ToneLabel* stageLabel() const;
    ToneLabel* pathLabel() const;
    ToneLabel* countersLabel() const;
    LinearProgress* progress() const;
    ActionButton* stopButton() const;
    // Otherwise: the state's view and its button.
    UnavailableView* stateView() const { return stateView_; }
    ActionButton* scanButton() const { return scanButton_; }

private:
    void showState(const PlaceholderContent& content);

    const ViewContext& context_;
    QStackedLayout* pages_;
    ProgressBlock* progressPage_;
    UnavailableView* stateView_ = nullptr;
    ActionButton* scanButton_ = nullptr;
    std::optional<PlaceholderContent> shown_;
};

}  // namespace spanwell
