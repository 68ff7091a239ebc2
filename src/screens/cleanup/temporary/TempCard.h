#pragma once

#include <QWidget>

#include "app/style/Appearance.h"
#include "app/components/lists/CheckMark.h"
#include "model/ScanRecords.h"

class QHBoxLayout;
class QMenu;

namespace spanwell {

class MeterBar;
class ToneLabel;

// One cleanable location on the temporary files screen: its check box, name,
// place, bar and cost, and its size. A click anywhere on the card does what a
// click on its check box does: it asks for the tick to be toggled.
class TempCard : public QWidget {
    Q_OBJECT
public:
    // `fraction` is the bar's share; `sizeScale` scales the size shown.
    TempCard(const TempItem& item, double fraction, double sizeScale, QWidget* parent = nullptr);

    const TempItem& item() const { return item_; }
    void setTicked(bool ticked);
    bool isTicked() const { return ticked_; }

    TickBox* tickBox() const { return tick_; }
    ToneLabel* nameLabel() const { return name_; }
    ToneLabel* placeLabel() const { return place_; }
    ToneLabel* costLabel() const { return cost_; }
    ToneLabel* sizeLabel() const { return size_; }
    MeterBar* bar() const { return bar_; }
    // One "Reveal <name>" per location, in order; null for an item without one.
    QMenu* makeMenu(QWidget* parent);

signals:
    void toggleRequested();
    void revealRequested(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The tints of the window's scheme: the bar is made again in it.
    void applyScheme();

    TempItem item_;
    double fraction_;
    bool ticked_ = false;
    TickBox* tick_;
    ToneLabel* name_;
    ToneLabel* place_;
    QHBoxLayout* meterRow_;
    ColorScheme barScheme_ = ColorScheme::light;
    MeterBar* bar_;
    ToneLabel* cost_;
    ToneLabel* size_;
};

}  // namespace spanwell
