#pragma once

#include <QWidget>
#include <vector>

#include "app/bridge/ViewContext.h"

class QBoxLayout;
class QLabel;

namespace spanwell {

class ActionButton;
class AdaptiveGrid;
class Card;
class LinearGauge;
class MetricValue;
class ToneLabel;

// The width from which the summary and the facts stand side by side (the
// summary's ideal width, the gap and the facts' width); below it they stack.
inline constexpr int sideBySideHealthWidth = 440 + 14 + 356;

// The storage health screen: how full the scanned volume is, what the drive
// has written since boot and what that projects, six device facts, a warning
// when space is low, and a note on what the system publishes.
class StorageHealthView : public QWidget {
    Q_OBJECT
public:
    explicit StorageHealthView(const ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    bool showsSideBySide() const { return sideBySide_; }
    QWidget* summaryCard() const;
    AdaptiveGrid* factsGrid() const { return facts_; }
    Card* banner() const { return banner_; }
    ActionButton* seePlanButton() const { return seePlan_; }
    QString narrative() const;
    QString freePercentText() const;
    // Each fact card's label, value and note, in order.
    struct FactTexts {
        QString label, value, note;
    };
    std::vector<FactTexts> factTexts() const;
    LinearGauge* gauge() const { return gauge_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildSummary();
    void buildFacts();
    Card* buildBanner();
    Card* buildPlatformNote();
    void arrange(int width);
    void paintSymbols();

    const ViewContext& context_;
    bool arranged_ = false;
    bool sideBySide_ = true;
    QWidget* top_ = nullptr;
    QBoxLayout* topLayout_ = nullptr;
    Card* summary_ = nullptr;
    ToneLabel* device_ = nullptr;
    ToneLabel* percent_ = nullptr;
    LinearGauge* gauge_ = nullptr;
    ToneLabel* used_ = nullptr;
    ToneLabel* free_ = nullptr;
    ToneLabel* narrative_ = nullptr;
    AdaptiveGrid* facts_ = nullptr;
    struct Fact {
        ToneLabel* label;
        MetricValue* value;
        ToneLabel* note;
    };
    std::vector<Fact> factWidgets_;
    Card* banner_ = nullptr;
    QLabel* bannerIcon_ = nullptr;
    ToneLabel* bannerText_ = nullptr;
    ActionButton* seePlan_ = nullptr;
    QLabel* noteIcon_ = nullptr;
};

}  // namespace spanwell
