#pragma once

#include <QWidget>
#include <vector>

#include "app/style/Appearance.h"
#include "app/components/lists/CheckMark.h"
#include "app/components/FlushCard.h"
#include "model/PlanRecords.h"

class QVBoxLayout;

namespace spanwell {

class ActionButton;
class MetricValue;
class Pill;
class StoreBridge;
class ToneLabel;

// One plan item with its tick: a click anywhere on the row flips the item's
// membership in the store's selection.
class PlanRow : public QWidget {
    Q_OBJECT
public:
    // `scheme`: the palette the row will show in (its pill is tinted for it).
    PlanRow(StoreBridge& bridge, PlanItem item, ColorScheme scheme, QWidget* parent = nullptr);
    const PlanItem& item() const { return item_; }
    // The tick, the lists' own check box.
    TickBox* checkBox() const { return check_; }
    ToneLabel* sizeLabel() const { return size_; }
    Pill* pill() const { return pill_; }
    // Shows the tick as the store holds it.
    void refresh();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void toggle();

    StoreBridge& bridge_;
    PlanItem item_;
    TickBox* check_;
    ToneLabel* size_;
    Pill* pill_;
};

// The store's cleanup plan with a tick per item, the selected total and
// "Approve and Clean", which stages the ticked items that are still in the plan.
class SuggestedPlanCard : public FlushCard {
    Q_OBJECT
public:
    explicit SuggestedPlanCard(StoreBridge& bridge, QWidget* parent = nullptr);
    const std::vector<PlanRow*>& rows() const { return rows_; }
    ActionButton* approveButton() const { return approve_; }
    MetricValue* selectedTotal() const { return total_; }
    ToneLabel* emptyText() const { return empty_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildRows();
    void refresh();

    StoreBridge& bridge_;
    MetricValue* total_;
    QVBoxLayout* list_;
    ToneLabel* empty_ = nullptr;
    ActionButton* approve_;
    std::vector<PlanRow*> rows_;
};

}  // namespace spanwell
