#pragma once

#include "app/bridge/ViewContext.h"
#include "app/components/ScreenScroll.h"

class QBoxLayout;

namespace spanwell {

class LiveActivityCard;
class StatTileRow;
class SuggestedPlanCard;
class VolumeSummaryCard;

// The plan and live cards: side by side (the live card 360 wide) where both
// fit at their ideal widths, else stacked.
class PlanAndLiveCards : public QWidget {
    Q_OBJECT
public:
    PlanAndLiveCards(SuggestedPlanCard* plan, LiveActivityCard* live, QWidget* parent = nullptr);
    bool isSideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);

    SuggestedPlanCard* plan_;
    LiveActivityCard* live_;
    QBoxLayout* layout_;
    bool sideBySide_ = false;
};

// The overview of the last scan: the volume summary, the stat tiles, the
// suggested plan and the live activity.
class DashboardView : public ScreenScroll {
    Q_OBJECT
public:
    explicit DashboardView(const ViewContext& context, QWidget* parent = nullptr);

    VolumeSummaryCard* summary() const { return summary_; }
    StatTileRow* tiles() const { return tiles_; }
    SuggestedPlanCard* plan() const { return plan_; }
    LiveActivityCard* live() const { return live_; }
    PlanAndLiveCards* planAndLive() const { return planAndLive_; }

private:
    VolumeSummaryCard* summary_;
    StatTileRow* tiles_;
    SuggestedPlanCard* plan_;
    LiveActivityCard* live_;
    PlanAndLiveCards* planAndLive_;
};

}  // namespace spanwell
