/*
 * Builds the performance report screen: a grid of series cards, a card that replaces the grid
 * while history is too short, and a "What changed" card listing events. The constructor creates
 * every widget once from the store's current series. After that, refreshCharts and refreshEvents
 * update the widgets in place whenever the bridge signals a change. Cards are created in the order
 * reportSeries returns them, and refreshCharts pairs new points with cards by that index, so the
 * order must stay stable. The event list is rebuilt from scratch on each history change.
 */
#include "screens/overview/PerformanceReportView.h"

#include <QVBoxLayout>

#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/AdaptiveGrid.h"
#include "app/components/Card.h"
#include "app/components/CardHeader.h"
#include "app/components/FlushCard.h"
#include "app/components/ScreenScroll.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"
#include "screens/overview/EventRow.h"
#include "screens/overview/PerformanceReportLook.h"
#include "screens/overview/SeriesCard.h"

namespace spanwell {

namespace {

// With no live monitor the sample is SystemSample::zero(), so the processor series still ends with
// a point at now, taken from that sample's cpuUsage.
SystemSample currentSample(const StoreBridge& bridge) {
    if (LiveMonitor* monitor = bridge.monitor()) return monitor->sample().get();
    return SystemSample::zero();
}

// Builds every series afresh from the store on each call; Date::now() moves the final live point
// forward with each refresh.
std::vector<SeriesSpec> currentSeries(const StoreBridge& bridge) {
    const OstrelStore& store = bridge.store();
    return reportSeries(store.history.get(), store.reclaimableBytes(), store.sizeScale(),
                        currentSample(bridge).cpuUsage, Date::now());
}

}  // namespace

PerformanceReportView::PerformanceReportView(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      grid_(new AdaptiveGrid(340, std::nullopt, 12, 12)),
      empty_(new Card(18, 0)),
      changes_(new FlushCard),
      rows_(new QVBoxLayout) {
    auto* scroll = new ScreenScroll;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Cards are created even while the empty state hides the grid, so they exist as soon as
    // history grows.
    for (const SeriesSpec& spec : currentSeries(context_.bridge)) {
        auto* card = new SeriesCard(spec);
        cards_.push_back(card);
        grid_->addWidget(card);
    }
    scroll->addSection(grid_);

    auto* unavailable = new UnavailableView(
        "chart.xyaxis.line", localizedText("Not enough history yet"),
        localizedText("Spanwell records one sample per hour, locally. Charts appear once there are at least two. "
                      "Nothing is uploaded."));
    unavailable->setAutoFillBackground(false);  // on the card's fill
    unavailable->setFixedHeight(220);
    empty_->addWidget(unavailable);
    scroll->addSection(empty_);

    auto* header = new CardHeader(localizedText("What changed"),
                                  localizedText("Derived from your own samples, newest first"));
    header->setContentsMargins(18, 15, 18, 13);
    changes_->addWidget(header);
    changes_->addDivider();
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    changes_->contentLayout()->addLayout(rows_);
    auto* footnote = new ToneLabel(
        localizedText("Spanwell keeps 90 days of samples in Application Support. Nothing is uploaded."),
        TextStyle::caption, Tone::tertiary);
    footnote->setWordWrap(true);
    footnote->setContentsMargins(18, 12, 18, 12);
    changes_->addWidget(footnote);
    scroll->addSection(changes_);

    // Any of these four signals reruns refreshCharts; historyChanged also drives refreshEvents, so
    // a history change refreshes both parts.
    StoreBridge& bridge = context_.bridge;
    for (auto signal : {&StoreBridge::historyChanged, &StoreBridge::planChanged, &StoreBridge::scanChanged,
                        &StoreBridge::sampleChanged})
        connect(&bridge, signal, this, &PerformanceReportView::refreshCharts);
    connect(&bridge, &StoreBridge::historyChanged, this, &PerformanceReportView::refreshEvents);
    // These first calls decide which of the grid and the empty card is visible; until a signal
    // arrives, nothing else would hide either one.
    refreshCharts();
    refreshEvents();
}

// isHidden rather than isVisible, so the answer holds before the view itself is shown.
bool PerformanceReportView::showsEmptyState() const { return !empty_->isHidden(); }

// Dividers are skipped, so this returns the event rows, or the lone "no change" label as the only
// entry.
QList<QWidget*> PerformanceReportView::eventRows() const {
    QList<QWidget*> rows;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* widget = rows_->itemAt(i)->widget(); widget && !qobject_cast<Divider*>(widget))
            rows.append(widget);
    return rows;
}

void PerformanceReportView::refreshCharts() {
    // With fewer than two samples the grid is hidden, but the cards are still fed below so they
    // are current when the grid reappears.
    const bool enough = hasEnoughHistory(context_.bridge.store().history.get());
    grid_->setVisible(enough);
    empty_->setVisible(!enough);
    const std::vector<SeriesSpec> series = currentSeries(context_.bridge);
    // Pairing stops at the shorter list, so a surplus series is ignored and a card without a
    // series keeps its old points.
    for (size_t i = 0; i < cards_.size() && i < series.size(); ++i) cards_[i]->setPoints(series[i].points);
}

void PerformanceReportView::refreshEvents() {
    // takeAt(0) returns null once the layout is empty, which ends the loop; deleting the layout
    // item alone would leave its widget alive, hence both deletes.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<TimelineEvent> events = shownEvents(context_.bridge.store().history.get());
    // With no events the single label is the only row, and no divider follows it.
    if (events.empty()) {
        auto* none = new ToneLabel(localizedText("No significant change recorded yet."), TextStyle::callout,
                                   Tone::secondary);
        none->setWordWrap(true);
        none->setContentsMargins(18, 18, 18, 18);
        rows_->addWidget(none);
        return;
    }
    // Each event is followed by a divider, the last one included.
    for (const TimelineEvent& event : events) {
        rows_->addWidget(new EventRow(event));
        rows_->addWidget(new Divider);
    }
}

}  // namespace spanwell
