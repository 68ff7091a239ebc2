#pragma once

#include "app/components/Card.h"

namespace spanwell {

class CaptionLabel;
class CategoryBar;
class HealthGauge;
class StoreBridge;
class ToneLabel;

// The dashboard's first card: the boot volume's free space with its caption
// and sentence, the health gauge with its word and trend, and the category bar.
class VolumeSummaryCard : public Card {
    Q_OBJECT
public:
    explicit VolumeSummaryCard(StoreBridge& bridge, QWidget* parent = nullptr);

    ToneLabel* headline() const { return headline_; }
    ToneLabel* sentence() const { return sentence_; }
    ToneLabel* healthWordLabel() const { return word_; }
    ToneLabel* trendLabel() const { return trend_; }
    HealthGauge* gauge() const { return gauge_; }
    CategoryBar* categoryBar() const { return bar_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    StoreBridge& bridge_;
    CaptionLabel* caption_;
    ToneLabel* headline_;
    ToneLabel* availableOf_;
    ToneLabel* sentence_;
    HealthGauge* gauge_;
    ToneLabel* word_;
    ToneLabel* trend_;
    CategoryBar* bar_;
};

}  // namespace spanwell
