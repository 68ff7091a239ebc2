#pragma once

#include <array>

#include "app/components/FlushCard.h"

namespace spanwell {

class MeterRow;
class StatusDot;
class StoreBridge;
class ToneLabel;

// The live disk and memory figures: the combined disk throughput with a
// pulsing light, five meters and a sentence on what the drive has written.
class LiveActivityCard : public FlushCard {
    Q_OBJECT
public:
    explicit LiveActivityCard(StoreBridge& bridge, QWidget* parent = nullptr);
    const std::array<MeterRow*, 5>& meters() const { return meters_; }
    ToneLabel* throughput() const { return throughput_; }
    ToneLabel* footer() const { return footer_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    StoreBridge& bridge_;
    StatusDot* light_;
    ToneLabel* throughput_;
    std::array<MeterRow*, 5> meters_{};
    ToneLabel* footer_;
};

}  // namespace spanwell
