#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"

namespace spanwell {

class ActionButton;
class LinearProgress;
class ToneLabel;

// The cleanup sheet while the cleanup runs: its stage, its progress and "Stop".
class ProgressStep : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStep(const ViewContext& context, QWidget* parent = nullptr);

    ToneLabel* stage() const { return stage_; }
    LinearProgress* progress() const { return progress_; }
    ToneLabel* percent() const { return percent_; }
    ActionButton* stopButton() const { return stop_; }

private:
    void refresh();

    const ViewContext& context_;
    ToneLabel* stage_;
    LinearProgress* progress_;
    ToneLabel* percent_;
    ActionButton* stop_;
};

}  // namespace spanwell
