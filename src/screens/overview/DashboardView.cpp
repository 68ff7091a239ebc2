/*
 * Builds the dashboard as a scroll of three sections: the volume summary, the stat tiles, and a
 * holder for the plan and live cards. On every resize the holder asks dashboardSideBySide, passing
 * its own width and the plan card's size hint. It changes its box layout's direction and the
 * cards' width limits only when that answer flips.
 */
#include "screens/overview/DashboardView.h"

#include <QBoxLayout>

#include "screens/overview/DashboardLook.h"
#include "screens/overview/LiveActivityCard.h"
#include "screens/overview/StatTileRow.h"
#include "screens/overview/SuggestedPlanCard.h"
#include "screens/overview/VolumeSummaryCard.h"

namespace spanwell {

PlanAndLiveCards::PlanAndLiveCards(SuggestedPlanCard* plan, LiveActivityCard* live, QWidget* parent)
    : QWidget(parent), plan_(plan), live_(live), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(dashboardCardSpacing);
    layout_->addWidget(plan_);
    layout_->addWidget(live_);
    // The width offered decides the arrangement, so the cards side by side
    // must not hold the screen at their combined width.
    setMinimumWidth(1);
}

void PlanAndLiveCards::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both widths are read at resize time, so a change in the plan card's hint takes effect only
    // at the next resize.
    arrange(dashboardSideBySide(width(), plan_->sizeHint().width()));
}

void PlanAndLiveCards::arrange(bool sideBySide) {
    // sideBySide_ starts false, which matches the top-to-bottom layout the constructor built, so a
    // first stacked answer changes nothing.
    if (sideBySide == sideBySide_) return;
    sideBySide_ = sideBySide;
    if (sideBySide) {
        layout_->setDirection(QBoxLayout::LeftToRight);
        plan_->setMinimumWidth(planCardMinimumWidth);
        live_->setFixedWidth(liveCardWidth);
        layout_->setAlignment(plan_, Qt::AlignTop);
        layout_->setAlignment(live_, Qt::AlignTop);
    } else {
        layout_->setDirection(QBoxLayout::TopToBottom);
        plan_->setMinimumWidth(0);
        // setFixedWidth set both the minimum and the maximum, so both are reset here to let the
        // stacked live card stretch.
        live_->setMinimumWidth(0);
        live_->setMaximumWidth(QWIDGETSIZE_MAX);
        // An empty alignment lets each stacked card fill the full width instead of hugging the
        // top.
        layout_->setAlignment(plan_, {});
        layout_->setAlignment(live_, {});
    }
}

// The plan and live cards are handed to the holder before it is made, and the holder's layout
// takes them as its children.
DashboardView::DashboardView(const ViewContext& context, QWidget* parent)
    : ScreenScroll(parent),
      summary_(new VolumeSummaryCard(context.bridge)),
      tiles_(new StatTileRow(context.bridge)),
      plan_(new SuggestedPlanCard(context.bridge)),
      live_(new LiveActivityCard(context.bridge)),
      planAndLive_(new PlanAndLiveCards(plan_, live_)) {
    addSection(summary_);
    addSection(tiles_);
    addSection(planAndLive_);
}

}  // namespace spanwell
