#pragma once

#include <QWidget>
#include <vector>

#include "app/bridge/ViewContext.h"

class QVBoxLayout;

namespace spanwell {

class AdaptiveGrid;
class Card;
class FlushCard;
class SeriesCard;

// The performance report: six trend charts of the hourly history (or, with
// fewer than two samples, a card saying so), and the list of what changed.
// Read-only.
class PerformanceReportView : public QWidget {
    Q_OBJECT
public:
    explicit PerformanceReportView(const ViewContext& context, QWidget* parent = nullptr);

    const std::vector<SeriesCard*>& seriesCards() const { return cards_; }
    bool showsEmptyState() const;
    // The rows of "What changed" (EventRow), or the one text saying there is none.
    QList<QWidget*> eventRows() const;

private:
    // The charts follow the history, the plan, the scan and the live sample;
    // the list of changes follows the history alone.
    void refreshCharts();
    void refreshEvents();

    const ViewContext& context_;
    AdaptiveGrid* grid_;
    Card* empty_;
    FlushCard* changes_;
    QVBoxLayout* rows_;
    std::vector<SeriesCard*> cards_;
};

}  // namespace spanwell
