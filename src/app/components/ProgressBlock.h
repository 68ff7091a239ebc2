#pragma once

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace spanwell {

class ActionButton;
class LinearProgress;
class ToneLabel;

// A long job's progress, centred in all the space offered: the stage over a
// bar over the item at hand (a block 420 wide), then a line of counts and a
// Stop button below, `spacing` apart. With a share known the stage and the
// item stand at the block's leading edge, 6 from the bar; without one they
// are centred over the sweeping bar, 4 from it. The owner wires Stop.
class ProgressBlock : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBlock(int spacing, QWidget* parent = nullptr);

    // Nothing for `fraction`: no share known yet.
    void setProgress(const QString& stage, const QString& item, std::optional<double> fraction,
                     const QString& counts);

    ToneLabel* stageLabel() const { return stage_; }
    ToneLabel* itemLabel() const { return item_; }
    ToneLabel* countsLabel() const { return counts_; }
    LinearProgress* bar() const { return bar_; }
    ActionButton* stopButton() const { return stop_; }

private:
    ToneLabel* stage_;
    ToneLabel* item_;
    ToneLabel* counts_;
    LinearProgress* bar_;
    ActionButton* stop_;
    QVBoxLayout* block_;
};

}  // namespace spanwell
