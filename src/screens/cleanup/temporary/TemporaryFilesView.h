#pragma once

#include <QWidget>
#include <vector>

#include "app/bridge/ViewContext.h"

namespace spanwell {

class ActionButton;
class AdaptiveGridLayout;
class MetricValue;
class NoMatches;
class ScreenScroll;
class TempCard;
class ToneLabel;

// The temporary files screen: a header card with the ticked and the total
// size and "Clean Selected", then one card per cleanable location of the
// store's filtered list in a grid, or the empty state. The ticks and the
// search live in the store.
class TemporaryFilesView : public QWidget {
    Q_OBJECT
public:
    explicit TemporaryFilesView(const ViewContext& context, QWidget* parent = nullptr);

    // Makes the cards again from the store's list.
    void refresh();

    MetricValue* selectedFigure() const { return selected_; }
    ToneLabel* totalLabel() const { return total_; }
    ActionButton* cleanButton() const { return clean_; }
    const std::vector<TempCard*>& cards() const { return cards_; }
    // The empty state; null while cards are shown.
    NoMatches* noMatches() const { return noMatches_; }
    ScreenScroll* scroll() const { return scroll_; }

private:
    QWidget* buildHeader();
    void refreshTicks();

    const ViewContext& context_;
    ScreenScroll* scroll_;
    MetricValue* selected_ = nullptr;
    ToneLabel* total_ = nullptr;
    ActionButton* clean_ = nullptr;
    QWidget* grid_;
    AdaptiveGridLayout* gridLayout_;
    QWidget* emptyFrame_;
    NoMatches* noMatches_ = nullptr;
    std::vector<TempCard*> cards_;
};

}  // namespace spanwell
