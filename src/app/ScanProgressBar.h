#pragma once

#include <QWidget>

#include "scan/ScanProgress.h"

namespace spanwell {

class LinearProgress;
class ToneLabel;

// The slim bar at the bottom of the detail column while a scan runs over a
// result on show: the share done, the stage, the folder and the folder count.
class ScanProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressBar(QWidget* parent = nullptr);

    void setProgress(const ScanProgress& progress);

    LinearProgress* bar() const { return bar_; }
    ToneLabel* stageLabel() const { return stage_; }
    ToneLabel* pathLabel() const { return path_; }
    ToneLabel* countLabel() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinearProgress* bar_;
    ToneLabel* stage_;
    ToneLabel* path_;
    ToneLabel* count_;
};

}  // namespace spanwell
