#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "app/bridge/ViewContext.h"
#include "app/tray/PanelLook.h"

class QHBoxLayout;
class QVBoxLayout;

namespace spanwell {

class CaptionLabel;
class MeterRow;
class MetricValue;
class SegmentedBar;
class StatusDot;
class ToneLabel;

// One action row of the panel: the title at the leading edge, a quiet
// trailing text at the other; the whole row is the button.
class PanelActionButton : public QPushButton {
    Q_OBJECT
public:
    explicit PanelActionButton(QWidget* parent = nullptr);
    void setRow(const PanelActionRow& row);
    QString title() const { return title_; }
    QString trailing() const { return trailing_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and Enter choose the focused row, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString title_;
    QString trailing_;
};

// The panel the tray icon opens, 330 wide: the scanned volume's free space
// and how its space divides, the live figures, the actions and the time of
// the last scan. It follows the store and the live monitor, and changes state
// only through the store's operations.
class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPanel(const ViewContext& context, QWidget* parent = nullptr);

    static constexpr int panelWidth = 330;

    void refresh();
    // Where the live figures come from: the live monitor's sample unless set
    // (pictures of the panel hold one sample still).
    void setSampleSource(std::function<SystemSample()> source);

    CaptionLabel* captionLabel() const { return caption_; }
    ToneLabel* statusLabel() const { return status_; }
    MetricValue* freeSpace() const { return free_; }
    // The space bar: one capsule 8 high, the categories in their colours and the rest of the volume.
    SegmentedBar* spaceBar() const { return bar_; }
    const std::vector<MeterRow*>& meterRows() const { return meters_; }
    PanelActionButton* actionButton(PanelAction action) const { return actions_.at(action); }
    ToneLabel* footerLabel() const { return footer_; }
    // The free space's colour now (red when low).
    QColor freeSpaceColor() const;

protected:
    void changeEvent(QEvent* event) override;

signals:
    // Bring the main window forward; the panel closes itself after.
    void openMainWindowRequested();

private:
    void act(PanelAction action);
    void openMainWindow();
    void refreshHeader();
    void refreshMeters();

    const ViewContext& context_;
    std::function<SystemSample()> sampleSource_;
    CaptionLabel* caption_;
    StatusDot* dot_;
    ToneLabel* status_;
    QHBoxLayout* figureRow_;
    MetricValue* free_ = nullptr;
    std::optional<PanelHeader> shownHeader_;
    SegmentedBar* bar_;
    QWidget* barHolder_;
    QVBoxLayout* meterColumn_;
    std::vector<MeterRow*> meters_;
    std::vector<LiveMeter> shownMeters_;
    std::map<PanelAction, PanelActionButton*> actions_;
    ToneLabel* footer_;
};

}  // namespace spanwell
